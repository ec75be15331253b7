#pragma once
#include "support/WizardView.h"

namespace rv {

// The window's caption, the pages' titles and subtitles, the labels' own texts and the buttons'
// captions, as a start shows them before anything is known: the placeholders stand where the
// run writes its texts later.
void ShowPageTexts(WizardView& view);

} // namespace rv
