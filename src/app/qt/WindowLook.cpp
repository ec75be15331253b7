#include "app/qt/WindowLook.h"

#include <QFontDatabase>

namespace rv {

QFont WizardFont()
{
    for (const char* family : {"Tahoma", "DejaVu Sans", "Liberation Sans", "Arial"})
        if (QFontDatabase::hasFamily(family)) {
            QFont f(family);
            f.setPointSize(8);
            return f;
        }
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(8);
    return f;
}

} // namespace rv
