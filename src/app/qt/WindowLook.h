#pragma once
#include <QFont>

namespace rv {

// Tahoma 8 point where the system has it, a close sans-serif of the same size otherwise.
QFont WizardFont();

} // namespace rv
