#include "app/qt/WindowLook.h"

#include <QFontDatabase>

// The watermark lives in the static library's resources, which must be registered by hand.
static void registerResources()
{
    Q_INIT_RESOURCE(rvimport);
}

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

QImage ProgramIcon(int size)
{
    registerResources();
    const QImage watermark(":/watermark.png");
    // The motif sits in the middle of the tall watermark; the square around it is the icon.
    const int side = watermark.width();
    const QImage square = watermark.copy(0, (watermark.height() - side) / 2, side, side);
    return square.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace rv
