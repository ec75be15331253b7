#pragma once

class QCoreApplication;

namespace rv {

// Loads Qt's own German translations (the standard buttons, the file dialog, context menus) into the
// application, so that what Qt draws speaks German like the wizard. Returns false when the
// translation files are not installed; Qt then stays English.
bool LoadGermanTranslations(QCoreApplication& app);

} // namespace rv
