#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>

namespace rv {

// The watermark lives in the static library's resources, which must be registered by hand before
// the first use (again is harmless).
void RegisterWindowResources();
// Tahoma 8 point where the system has it, a close sans-serif of the same size otherwise.
QFont WizardFont();
// The program's icon: the watermark's motif (the rings and the rising bars) as a square of the
// given size.
QImage ProgramIcon(int size);
// The colour of an error text on the given palette's window: readable in a light and a dark theme.
QColor ErrorTextColour(const QPalette& palette);

} // namespace rv
