#include "app/qt/DbErrorDialog.h"

#include "support/ResourceStrings.h"
#include "app/qt/WindowLook.h"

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
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(128, 0, 0), 1));
    g.setBrush(QColor(255, 0, 0));
    g.drawEllipse(1, 1, 30, 30);
    g.fillRect(7, 13, 18, 6, Qt::white);
    return p;
}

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
    setFixedSize(500, 240);
    setFont(WizardFont());

    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setGeometry(8, 10, 32, 32);
    image->setPixmap(errorIcon());

    auto* codeCaption = new QLabel(QString::fromUtf8(str::DbErrorCode), this);
    codeCaption->setObjectName("lblErrorCodeBez");
    codeCaption->move(60, 20);

    lblErrorCode = new QLabel(this);
    lblErrorCode->setObjectName("lblErrorCode");
    lblErrorCode->setGeometry(120, 20, 250, codeCaption->sizeHint().height());
    QFont bold = font();
    bold.setBold(true);
    lblErrorCode->setFont(bold);
    lblErrorCode->setStyleSheet("color: red;");

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    PageControl->setGeometry(10, 50, 480, 140);
    auto memo = [this](const char* name) {
        auto* m = new QPlainTextEdit;
        m->setObjectName(name);
        m->setReadOnly(true); // typed characters change nothing
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return m;
    };
    lbError = memo("lbError");
    lbSqlError = memo("lbSqlError");
    PageControl->addTab(lbError, QString::fromUtf8(str::DbErrorIscTab));
    PageControl->addTab(lbSqlError, QString::fromUtf8(str::DbErrorSqlTab));
    PageControl->setCurrentIndex(0);

    OkBtn = new QPushButton(QString::fromUtf8(str::DbErrorOk), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setGeometry(415, 200, 75, 25);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TIBErrorDlg::fill(int32_t code, const std::vector<std::string>& errorMessage,
                       const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql)
{
    lblErrorCode->setText(QString::number(code));
    lbError->setPlainText(lines(errorMessage));
    QString sqlText = lines(sqlMessage);
    if (!sql.empty())
        sqlText += (sqlText.isEmpty() ? "" : "\n") + lines(sql);
    lbSqlError->setPlainText(sqlText);
    PageControl->setTabVisible(1, !sql.empty());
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
