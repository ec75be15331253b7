#include "app/qt/FileDialogs.h"

#include <QFileDialog>

namespace rv {

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& title, const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, QString(), filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

std::unique_ptr<QFileDialog> MakeFolderDialog(QWidget* parent, const QString& title)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    return dialog;
}

namespace {

QString chosen(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

QString ChooseFile(QWidget* parent, const QString& title, const QString& filter)
{
    return chosen(*MakeFileDialog(parent, title, filter));
}

QString ChooseFolder(QWidget* parent, const QString& title)
{
    return chosen(*MakeFolderDialog(parent, title));
}

} // namespace rv
