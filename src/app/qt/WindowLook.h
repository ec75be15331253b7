#pragma once
#include <QFont>
#include <QImage>

namespace rv {

// The watermark lives in the static library's resources, which must be registered by hand before
// the first use (again is harmless).
void RegisterWindowResources();
// Tahoma 8 point where the system has it, a close sans-serif of the same size otherwise.
QFont WizardFont();
// The program's icon: the watermark's motif (the rings and the rising bars) as a square of the
// given size.
QImage ProgramIcon(int size);

} // namespace rv
