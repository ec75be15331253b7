#include "app/qt/WindowLook.h"

#include <QFontDatabase>

// Q_INIT_RESOURCE names a function of the global namespace: it cannot stand inside rv.
static void initResources()
{
    Q_INIT_RESOURCE(rvimport);
}

namespace rv {

void RegisterWindowResources()
{
    initResources();
}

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
    RegisterWindowResources();
    const QImage watermark(":/watermark.png");
    // The motif sits in the middle of the tall watermark; the square around it is the icon.
    const int side = watermark.width();
    const QImage square = watermark.copy(0, (watermark.height() - side) / 2, side, side);
    return square.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QColor ErrorTextColour(const QPalette& palette)
{
    // Dark red on a light window, light red on a dark one: readable in either (contrast >= 4.5:1).
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x00, 0x00);
}

} // namespace rv
