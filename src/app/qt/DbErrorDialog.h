#pragma once
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace rv {

// The database error dialog: the status code in red bold figures, the server's messages on the
// first tab, the SQL error lines and the statement on the second (only when a statement is known).
class TIBErrorDlg : public QDialog {
public:
    explicit TIBErrorDlg(QWidget* parent = nullptr);
    void fill(int32_t code, const std::vector<std::string>& errorMessage, const std::vector<std::string>& sqlMessage,
              const std::vector<std::string>& sql);

    QLabel* lblErrorCode;
    QPushButton* OkBtn;
    QTabWidget* PageControl;
    QPlainTextEdit* lbError;
    QPlainTextEdit* lbSqlError;

private:
    // The icon and the error code beside it.
    QLayout* buildHead();
};

// Creates the dialog, fills it, shows it modally and frees it.
void ShowDbError(QWidget* parent, int32_t code, const std::vector<std::string>& errorMessage,
                 const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql);

} // namespace rv
