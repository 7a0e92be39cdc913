/*
 * Builds the operator login window and checks its two boxes when OK is clicked. A user name that
 * differs from the configured one ends the check silently. A wrong password shows a message and
 * selects the password so it can be typed again. Only a match of both calls onPassed, which leaves
 * the window shown for the owner to hide. Cancel hides the window and keeps what was typed.
 */
#include "calib/login_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "toolkit/form_registry.h"

namespace km52t {

frmLogin::frmLogin(FormRegistry& registry, const Settings& settings, Dialogs& dialogs)
    : PopupForm(registry, QStringLiteral("frmLogin")), settings_(settings), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("操作员登陆"));
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout;
  lblLabels[0] = new QLabel(QStringLiteral("用户名："), body);
  lblLabels[1] = new QLabel(QStringLiteral("密  码："), body);
  lblLabels[0]->setObjectName(QStringLiteral("lblLabels_0"));
  lblLabels[1]->setObjectName(QStringLiteral("lblLabels_1"));
  txtUserName = new TextBox(QStringLiteral("txtUserName"), body);
  txtPassword = new TextBox(QStringLiteral("txtPassword"), body);
  // Password echo mode and these input method hints keep the typed text from being shown or
  // offered as a suggestion.
  txtPassword->setEchoMode(QLineEdit::Password);
  txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
  txtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                   Qt::ImhSensitiveData);
  grid->addWidget(lblLabels[0], 0, 0);
  grid->addWidget(txtUserName, 0, 1);
  grid->addWidget(lblLabels[1], 1, 0);
  grid->addWidget(txtPassword, 1, 1);
  grid->setColumnMinimumWidth(1, 180);

  cmdOK = new CommandButton(QStringLiteral("cmdOK"), QStringLiteral("确  定"), body);
  cmdCancel = new CommandButton(QStringLiteral("cmdCancel"), QStringLiteral("取  消"), body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);

  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 16, 20, 16);
  column->addLayout(grid);
  column->addSpacing(8);
  column->addLayout(buttons);
  setCentralWidget(body);
  setDefaultButton(cmdOK);
  setCancelButton(cmdCancel);

  connect(cmdOK, &QPushButton::clicked, this, &frmLogin::check);
  connect(cmdCancel, &QPushButton::clicked, this, [this] { this->registry().hideForm(*this); });

  // The size is fixed from the finished layout, so this must come after every widget is added.
  setFixedSize(sizeHint());
  centreOnScreen();
}

void frmLogin::check() {
  // The comparison is exact, so a difference in case or blanks fails, and no message is shown for
  // it.
  if (txtUserName->Text().toStdString() != settings_.operatorUser) return;
  if (!settings_.operatorPasswordMatches(txtPassword->Text().toStdString())) {
    dialogs_.messageBox(QStringLiteral("输入密码错误，请重新输入"), QStringLiteral("密码错误"));
    // Typing replaces the wrong password.
    txtPassword->setFocus(Qt::OtherFocusReason);
    txtPassword->selectAll();
    return;
  }
  if (onPassed) onPassed();
}

}  // namespace km52t
