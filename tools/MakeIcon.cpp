// Writes the program's icon (the watermark's motif) as PNG files of the given sizes, for the
// desktop's icon theme: rvmkicon FOLDER SIZE... makes FOLDER/SIZExSIZE/apps/rvimport.png.
#include "app/qt/WindowLook.h"

#include <QDir>
#include <QImage>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "Aufruf: rvmkicon ORDNER GRÖSSE...\n";
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        const QString folder = QString("%1/%2x%2/apps").arg(argv[1]).arg(size);
        if (!QDir().mkpath(folder) || !rv::ProgramIcon(size).save(folder + "/rvimport.png", "PNG")) {
            std::cerr << "Symbol " << size << " konnte nicht geschrieben werden\n";
            return 1;
        }
    }
    return 0;
}
