#pragma once
#include <QFont>
#include <QImage>

namespace rv {

// Tahoma 8 point where the system has it, a close sans-serif of the same size otherwise.
QFont WizardFont();
// The program's icon: the watermark's motif (the rings and the rising bars) as a square of the
// given size. Needs the window's resources registered.
QImage ProgramIcon(int size);

} // namespace rv
