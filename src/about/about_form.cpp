/*
 * Builds the About window and the holder that shows it. The Dialog constructor lays five click
 * labels on a grid, with the picture to the left of the version, the maker's name and the link. It
 * then fixes the window to its natural size and centres it. A click on any label, or on the bare
 * window, hides it through the registry; the link label opens the home page first. AboutBox
 * creates the Dialog through a FormSlot factory and asks the registry to show it.
 */
#include "about/about_form.h"

#include <QGridLayout>
#include <QMouseEvent>

#include "about/pictures.h"
#include "about/product_pictures.h"
#include "toolkit/chinese_font.h"
#include "toolkit/form_registry.h"

namespace km52t {

Dialog::Dialog(FormRegistry& registry, const Settings& settings, const WebLinks& links)
    : PopupForm(registry, QStringLiteral("Dialog")) {
  setWindowTitle(QStringLiteral("关于"));
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 12, 16, 16);
  grid->setHorizontalSpacing(16);

  Label1 = new ClickLabel(QStringLiteral("Label1"), QStringLiteral("KM52T测试软件"), body);
  QFont title = ChineseFont(QStringLiteral("微软雅黑"), 14.25);
  title.setBold(true);
  Label1->setFont(title);
  Label1->setStyleSheet(QStringLiteral("color: magenta;"));
  Label1->setAlignment(Qt::AlignCenter);

  Image1 = new ClickLabel(QStringLiteral("Image1"), QString(), body);
  Image1->setFixedSize(192, 144);
  // The picture is drawn for the label's content area at the screen's pixel ratio, so the fixed
  // size must already be set.
  Image1->setPixmap(AboutPicture(Image1->contentsRect().size(), Image1->devicePixelRatioF()));

  Label2 = new ClickLabel(QStringLiteral("Label2"), QStringLiteral("版本：V1.0"), body);
  Label3 =
      new ClickLabel(QStringLiteral("Label3"), QString::fromStdString(settings.makerName), body);
  Label3->setWordWrap(true);
  Label4 =
      new ClickLabel(QStringLiteral("Label4"), QString::fromStdString(settings.makerWeb), body);
  QFont link = ChineseFont(QStringLiteral("宋体"), 9);
  link.setItalic(true);
  link.setUnderline(true);
  Label4->setFont(link);
  Label4->setStyleSheet(QStringLiteral("color: red;"));
  Label4->setAlignment(Qt::AlignCenter);
  Label4->setCursor(Qt::PointingHandCursor);
  // Shown as set, never read as markup.
  for (QLabel* l : {Label3, Label4}) l->setTextFormat(Qt::PlainText);

  grid->addWidget(Label1, 0, 0, 1, 2);
  grid->addWidget(Image1, 1, 0, 4, 1);
  grid->addWidget(Label2, 1, 1);
  grid->addWidget(Label3, 2, 1);
  grid->addWidget(Label4, 3, 1);
  grid->setRowStretch(4, 1);
  grid->setColumnMinimumWidth(1, 200);
  setCentralWidget(body);

  for (ClickLabel* l : {Label1, Image1, Label2, Label3})
    connect(l, &ClickLabel::clicked, this, &Dialog::hideSelf);
  // links is held by reference, so the WebLinks given must outlive the window.
  connect(Label4, &ClickLabel::clicked, this, [this, &links] {
    links.openHome();
    hideSelf();
  });

  // Taken once every label holds its text and font, so the size fits them.
  setFixedSize(sizeHint());
  centreOnScreen();
}

void Dialog::mousePressEvent(QMouseEvent* event) {
  event->accept();
  hideSelf();
}

void Dialog::hideSelf() {
  registry().hideForm(*this);
}

AboutBox::AboutBox(FormRegistry& registry, const Settings& settings, const WebLinks& links)
    : registry_(registry), slot_([&registry, &settings, &links] {
        return std::make_unique<Dialog>(registry, settings, links);
      }) {}

void AboutBox::show() {
  registry_.showForm(slot_.get());
}

}  // namespace km52t
