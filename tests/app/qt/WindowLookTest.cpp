// How the window shows things: errors by kind, its colours in light and dark themes, the error dialog.
#include "app/qt/WindowDriver.h"

namespace rv {
namespace {

using namespace test;

// Throws three kinds of exception at the window's handler and tells them apart by what appears: a
// database error brings the error dialog and enables the location page, a connection error enables
// that page without a box, and any other exception brings a plain message box with its text. The
// wizard's state stays at the intro throughout.
TEST(Window, ErrorsAreRoutedByKind)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=0\n");
    Window w(package, nullptr);
    ASSERT_TRUE(w.start());
    // Disabled first, so that finding the page enabled afterwards proves the handler did it.
    w.frm->Pages().SetPageEnabled(Page::pgDbConfig, false);
    {
        // The answer has to exist before the exception is handed over: the call returns only once
        // the box is closed, and it is this object's timer that closes it.
        ModalAnswer answer(QMessageBox::Ok);
        w.frm->ApplicationEventsException(std::make_exception_ptr(EIB_ISCError(isc::io_error, {"I/O error"}, {}, {})));
        ASSERT_EQ(answer.texts.size(), 1u);
        // For a TIBErrorDlg the recorded text is its code label, so the bare number also shows
        // which kind of box came up.
        EXPECT_EQ(answer.texts[0], "335544344");
    }
    EXPECT_TRUE(w.frm->Pages().PageEnabled(Page::pgDbConfig));
    EXPECT_EQ(w.frm->State(), TImportState::isIntro);

    w.frm->Pages().SetPageEnabled(Page::pgDbConfig, false);
    // No ModalAnswer is alive here, so a modal box would find nobody to close it and the test
    // would not go on.
    w.frm->ApplicationEventsException(std::make_exception_ptr(EIB_ConnectionError("weg")));
    EXPECT_TRUE(w.frm->Pages().PageEnabled(Page::pgDbConfig));
    {
        ModalAnswer answer(QMessageBox::Ok);
        w.frm->ApplicationEventsException(std::make_exception_ptr(std::runtime_error("Etwas anderes")));
        ASSERT_EQ(answer.texts.size(), 1u);
        EXPECT_EQ(answer.texts[0], "Etwas anderes");
    }
    EXPECT_EQ(w.frm->State(), TImportState::isIntro);
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance from 0 for black to 1 for white: each channel is made linear first, then
    // weighted, and the weights add up to 1.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text on the window's own pixels: its background is the colour most of its
// pixels have, its text the pixel furthest from that.
double textContrast(QWidget& window, QWidget* text)
{
    // Grabbed from the window rather than from the label, so that the background painted by the
    // label's parents is in the picture; the label's corner is therefore mapped to window
    // coordinates.
    const QImage image = window.grab(QRect(text->mapTo(&window, QPoint(0, 0)), text->size())).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The text needs a size above zero: an empty image would leave no colour to choose from.
    const QColor background(
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    // Starts at the ratio of a colour to itself, so a label that draws nothing yields 1 and misses
    // the 4.5 the tests ask for.
    double best = 1.0;
    // Smoothed glyph edges lie between text and background; taking the largest contrast passes
    // over them.
    for (const auto& [rgb, n] : counts)
        best = std::max(best, contrast(background, QColor(rgb)));
    return best;
}

// Page texts take the theme's colours: readable in a light and a dark palette alike, measured on
// the pixels of the window. The controls without a text of their own have names a screen reader
// reads, and the watermark is painted, not a control.
TEST(Window, ReadableInALightAndADarkThemeAndNamedForScreenReaders)
{
    // The palette belongs to the whole application, so it is kept here and put back after the loop
    // for the tests that follow.
    const QPalette original = QApplication::palette();
    QPalette dark;
    // Setting a role without naming a group sets it for every group, so the dimmed inactive text
    // has to follow this loop or it would be overwritten. That dimmed grey on the window colour
    // reaches only about 2.1, so a page text drawn with it would fail the 4.5 limit.
    for (auto [role, colour] :
         std::vector<std::pair<QPalette::ColorRole, QColor>>{{QPalette::Window, QColor(0x2b, 0x2b, 0x2b)},
                                                             {QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
                                                             {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
                                                             {QPalette::Text, QColor(0xee, 0xee, 0xee)},
                                                             {QPalette::Button, QColor(0x3c, 0x3c, 0x3c)},
                                                             {QPalette::ButtonText, QColor(0xee, 0xee, 0xee)}})
        dark.setColor(role, colour);
    // As dark desktop themes have it: the text of a window that has not the focus is dimmed.
    dark.setColor(QPalette::Inactive, QPalette::Text, QColor(0x5a, 0x5a, 0x5a));
    QPalette light;
    for (auto [role, colour] :
         std::vector<std::pair<QPalette::ColorRole, QColor>>{{QPalette::Window, QColor(0xef, 0xef, 0xef)},
                                                             {QPalette::WindowText, QColor(0x10, 0x10, 0x10)},
                                                             {QPalette::Base, Qt::white},
                                                             {QPalette::Text, QColor(0x10, 0x10, 0x10)},
                                                             {QPalette::Button, QColor(0xe0, 0xe0, 0xe0)},
                                                             {QPalette::ButtonText, QColor(0x10, 0x10, 0x10)}})
        light.setColor(role, colour);
    auto package = TestPackage::Example();
    for (const auto& [name, palette] : {std::pair<const char*, QPalette>{"dark", dark}, {"light", light}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette); // before the window exists, as a desktop theme would be
        Window w(*package, nullptr);
        // The database file does not exist, so the connection at start-up cannot succeed; the
        // answer below closes the box this brings.
        w.frm->SetConnectionChoice(ConnectionTarget::Local(package->path("missing.fdb")));
        {
            ModalAnswer answer(QMessageBox::Ok);
            ASSERT_TRUE(w.start());
        }
        w.window.show();
        w.idle();
        for (const char* text : {"lblStepinfo"})
            EXPECT_GE(textContrast(w.window, w.control(text)), 4.5) << text;
        // The page is set directly, in the controller and in the view, instead of being reached
        // through the wizard's steps.
        w.frm->Pages().SetActivePage(Page::pgDbConfig);
        w.window.view().ShowPage(Page::pgDbConfig);
        w.window.view().SetText(Control::lblErrorMsg, "Die Datenbankdatei wurde nicht gefunden");
        w.window.view().SetVisible(Control::lblErrorMsg, true);
        // Gives the event loop a turn to lay out the changed label before its pixels are grabbed.
        w.idle();
        for (const char* text : {"lblErrorMsg", "Label1"})
            EXPECT_GE(textContrast(w.window, w.control(text)), 4.5) << text;
        // The version list in the button face of its page: its lines as readable as the page's texts.
        w.window.view().ShowPage(Page::pgUpdateInfo);
        w.window.view().ClearList(Control::JvInstallLabel);
        w.window.view().AddListLine(Control::JvInstallLabel, "Daten Januar");
        w.idle();
        EXPECT_GE(textContrast(w.window, w.control("JvInstallLabel")), 4.5);
        w.window.view().ShowPage(Page::pgInfo);
        w.window.view().SetText(Control::lblMsg, "Beim Datenimport ist ein Fehler aufgetreten.");
        w.idle();
        EXPECT_GE(textContrast(w.window, w.control("lblMsg")), 4.5);

        // A widget without an accessibility interface gives an empty name, so the comparison fails
        // instead of following a null pointer.
        auto accessibleName = [](QWidget* widget) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
            return a ? a->text(QAccessible::Name).toStdString() : std::string();
        };
        EXPECT_EQ(accessibleName(w.control("btnFolder")), "Datenbankdatei wählen");
        EXPECT_EQ(accessibleName(w.control("btnServer")), "Server wählen");
        EXPECT_EQ(accessibleName(w.control("SingleStep")), "Fortschritt aktuelle Datei");
        EXPECT_EQ(accessibleName(w.control("AllSteps")), "Fortschritt gesamt");
        // The label's text carries the & that marks its shortcut key; the name read aloud must
        // not.
        EXPECT_EQ(accessibleName(w.control("edtDataBaseFile")), w.text("Label1").remove('&').toStdString());
        // Without this, an empty label and an empty name would pass as equal above.
        EXPECT_FALSE(w.text("Label1").isEmpty());
        EXPECT_TRUE(w.window.findChildren<QLabel*>("Watermark").isEmpty());
        // Looks at every label, so a picture in a label of another name is caught too.
        for (QLabel* l : w.window.findChildren<QLabel*>())
            EXPECT_TRUE(l->pixmap().isNull()) << l->objectName().toStdString();
        w.window.close();
    }
    QApplication::setPalette(original);
}

// Fills the dialog by hand, once without and once with a statement, so no database is needed. The
// second tab shows only with a statement, which is also appended to the SQL text on a line of its
// own.
TEST(Window, TheErrorDialog)
{
    for (bool withStatement : {false, true}) {
        TIBErrorDlg dialog;
        dialog.fill(335544345, {"lock conflict"}, {"SQLCODE: -913"},
                    withStatement ? std::vector<std::string>{"EXECUTE PROCEDURE X"} : std::vector<std::string>{});
        // Shown without a modal loop, so the test itself can go on reading it and sending keys.
        dialog.show();
        EXPECT_EQ(dialog.size(), QSize(500, 240));
        EXPECT_EQ(dialog.windowTitle(), "Datenbankfehler");
        EXPECT_EQ(dialog.lblErrorCode->text(), "335544345");
        EXPECT_EQ(dialog.PageControl->currentIndex(), 0);
        EXPECT_EQ(dialog.PageControl->isTabVisible(1), withStatement);
        EXPECT_EQ(dialog.lbSqlError->toPlainText(),
                  withStatement ? "SQLCODE: -913\nEXECUTE PROCEDURE X" : "SQLCODE: -913");
        // Typed keys must leave the message as it was: the field is for reading only.
        QTest::keyClicks(dialog.lbError, "xyz");
        EXPECT_EQ(dialog.lbError->toPlainText(), "lock conflict");
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
}


} // namespace
} // namespace rv
