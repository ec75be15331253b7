/*
 * Shows a database error in a modal dialog with two tabs. ShowDbError is the way in: it builds a
 * TIBErrorDlg, whose constructor lays out the empty widgets, then calls fill to put in the code
 * and texts, and returns when the person closes the dialog. The widgets belong to the dialog
 * through its layouts, so they go when it does.
 */
#include "app/qt/DbErrorDialog.h"

#include "support/ResourceStrings.h"
#include "app/qt/WindowLook.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace rv {

namespace {

// A red disc with a white horizontal bar, 32 by 32.
QPixmap errorIcon()
{
    QPixmap p(32, 32);
    // A new pixmap has undefined contents; without this the corners outside the disc would show
    // them.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(128, 0, 0), 1));
    g.setBrush(QColor(255, 0, 0));
    g.drawEllipse(1, 1, 30, 30);
    // Centred: from 7 it is 18 wide, which leaves 7 at the right, and from 13 it is 6 high, which
    // leaves 13 below.
    g.fillRect(7, 13, 18, 6, Qt::white);
    return p;
}

// One line for each string, read as UTF-8. An empty vector gives an empty text, which fill relies
// on when it decides about the line break.
QString lines(const std::vector<std::string>& text)
{
    QStringList list;
    for (const auto& line : text)
        list << QString::fromUtf8(line.c_str());
    return list.join('\n');
}

} // namespace

TIBErrorDlg::TIBErrorDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("TIBErrorDlg");
    setWindowTitle(QString::fromUtf8(str::DbErrorCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Must come before buildHead, which derives the bold font of the error code from the dialog's
    // own.
    setFont(WizardFont());

    QLayout* head = buildHead();
    PageControl = new QTabWidget;
    PageControl->setObjectName("PageControl");
    auto memo = [](const char* name) {
        auto* m = new QPlainTextEdit;
        m->setObjectName(name);
        m->setReadOnly(true); // typed characters change nothing
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Selecting stays possible by mouse and keyboard, so that the messages can be copied.
        m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return m;
    };
    lbError = memo("lbError");
    lbSqlError = memo("lbSqlError");
    PageControl->addTab(lbError, QString::fromUtf8(str::DbErrorIscTab));
    PageControl->addTab(lbSqlError, QString::fromUtf8(str::DbErrorSqlTab));
    PageControl->setCurrentIndex(0);

    OkBtn = new QPushButton(QString::fromUtf8(str::DbErrorOk));
    OkBtn->setObjectName("OkBtn");
    OkBtn->setMinimumSize(75, 25);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    // The icon and the code above the tabs, the button below them at the right; the layouts give
    // every text the room its font needs.
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(OkBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(head);
    layout->addWidget(PageControl, 1);
    layout->addLayout(foot);
    // The dialog's size, fixed; larger only where a large font needs more.
    setFixedSize(layout->totalMinimumSize().expandedTo(QSize(500, 240)));
}

QLayout* TIBErrorDlg::buildHead()
{
    auto* image = new QLabel;
    image->setObjectName("Image1");
    image->setPixmap(errorIcon());
    image->setFixedSize(32, 32);

    auto* codeCaption = new QLabel(QString::fromUtf8(str::DbErrorCode));
    codeCaption->setObjectName("lblErrorCodeBez");

    lblErrorCode = new QLabel;
    lblErrorCode->setObjectName("lblErrorCode");
    // A copy of the dialog's font with only the weight changed, so the figures keep the size of
    // the text beside them.
    QFont bold = font();
    bold.setBold(true);
    lblErrorCode->setFont(bold);
    QPalette red = lblErrorCode->palette();
    red.setColor(QPalette::WindowText, ErrorTextColour(palette()));
    lblErrorCode->setPalette(red);
    lblErrorCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeCaption->setBuddy(lblErrorCode);

    auto* head = new QHBoxLayout;
    head->setSpacing(20);
    head->addWidget(image);
    auto* code = new QHBoxLayout;
    code->setSpacing(12);
    code->addWidget(codeCaption);
    code->addWidget(lblErrorCode, 1);
    head->addLayout(code, 1);
    return head;
}

void TIBErrorDlg::fill(int32_t code, const std::vector<std::string>& errorMessage,
                       const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql)
{
    lblErrorCode->setText(QString::number(code));
    lbError->setPlainText(lines(errorMessage));
    QString sqlText = lines(sqlMessage);
    // The line break is added only between two texts: without SQL messages the statement starts on
    // the first line, with one message it starts on the second.
    if (!sql.empty())
        sqlText += (sqlText.isEmpty() ? "" : "\n") + lines(sql);
    lbSqlError->setPlainText(sqlText);
    // The second tab depends on the statement alone: without one it is hidden, even when there are
    // SQL messages.
    PageControl->setTabVisible(1, !sql.empty());
    // Brings the first tab back to the front, whichever was chosen before an earlier fill.
    PageControl->setCurrentIndex(0);
}

void ShowDbError(QWidget* parent, int32_t code, const std::vector<std::string>& errorMessage,
                 const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql)
{
    TIBErrorDlg dialog(parent);
    dialog.fill(code, errorMessage, sqlMessage, sql);
    dialog.exec();
}

} // namespace rv
