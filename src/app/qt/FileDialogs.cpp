/*
 * Asks the person for a file or a folder with Qt's dialog. The two public functions differ only in
 * how they set the dialog up; both then pass it to a shared helper, which adds the mounted media
 * to the sidebar, shows the dialog and returns the first selected path.
 */
#include "app/qt/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace rv {

namespace {

// Where a desktop mounts a stick or a disc for the user: an update package often comes on one.
QList<QUrl> removableMedia()
{
    QList<QUrl> places;
    const QString user = QString::fromLocal8Bit(qgetenv("USER"));
    // Without a user name the loop would list the entries of /media/ itself, not the media mounted
    // for this user.
    if (user.isEmpty())
        return places;
    for (const QString& base : {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user}) {
        const QDir dir(base);
        // A base folder that does not exist simply gives no entries.
        for (const QFileInfo& medium : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            places << QUrl::fromLocalFile(medium.absoluteFilePath());
    }
    return places;
}

QString chosen(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QList<QUrl> places = dialog.sidebarUrls();
    // A medium that is in the sidebar already is not listed twice.
    for (const QUrl& medium : removableMedia())
        if (!places.contains(medium))
            places << medium;
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

QString ChooseFile(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return chosen(dialog);
}

QString ChooseFolder(QWidget* parent, const QString& title)
{
    QFileDialog dialog(parent, title);
    // Has its effect only together with the Directory mode set next.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    return chosen(dialog);
}

} // namespace rv
