#pragma once
#include <QString>

class QWidget;

namespace rv {

// Qt's own file dialogs, not the desktop's: only Qt's are translated by the German translations the
// program loads, so that their buttons and labels speak the language of the wizard. The chosen
// file or folder; empty when the person cancelled.
QString ChooseFile(QWidget* parent, const QString& title, const QString& filter);
QString ChooseFolder(QWidget* parent, const QString& title);

} // namespace rv
