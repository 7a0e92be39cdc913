#include <gmock/gmock.h>

#include <QLabel>
#include <QMainWindow>

#include "toolkit/status_bar.h"

namespace km52t {
namespace {

TEST(StatusBar, FourPanelsWrittenOneByOne) {
  StatusBar bar("StatusBar1");
  bar.setPanel(1, "串口：COM3");
  bar.setPanel(4, "maker");
  bar.setPanel(0, "ignored");
  bar.setPanel(5, "ignored");
  EXPECT_EQ(bar.panel(1), "串口：COM3");
  EXPECT_EQ(bar.panel(2), "");
  EXPECT_EQ(bar.panel(4), "maker");
  EXPECT_EQ(bar.panel(5), "");
  EXPECT_EQ(bar.findChild<QLabel*>("Panel1")->text(), "串口：COM3");
  EXPECT_EQ(bar.findChild<QLabel*>("Panel4")->text(), "maker");
}

// A maker's name from the settings such as "ACME <b>x</b>" is shown with its
// brackets, not drawn as markup (nor as a picture from a local path).
TEST(StatusBar, PanelsShowMarkupAsText) {
  StatusBar bar("StatusBar1");
  const QString text = QStringLiteral("ACME <b>wide bold text</b><img src=\"/etc/x.png\">");
  bar.setPanel(4, text);
  auto* panel = bar.findChild<QLabel*>("Panel4");
  QLabel plain, markup;
  for (QLabel* l : {&plain, &markup}) {
    l->setFrameStyle(panel->frameStyle());
    l->setFont(panel->font());
    l->setText(text);
  }
  plain.setTextFormat(Qt::PlainText);
  markup.setTextFormat(Qt::RichText);
  ASSERT_NE(plain.sizeHint(), markup.sizeHint()) << "the two ways must be told apart";
  EXPECT_EQ(panel->sizeHint(), plain.sizeHint());
  EXPECT_EQ(panel->text(), text);
}

TEST(StatusBar, FirstThreePanelsShareAWidthAndTheLastIsWidest) {
  QMainWindow window;
  auto* bar = new StatusBar("StatusBar1");
  window.setStatusBar(bar);
  // Texts of different lengths must not change the widths.
  bar->setPanel(1, "串口：COM1");
  bar->setPanel(2, "波特率：19200B");
  bar->setPanel(3, "十六进制通讯");
  bar->setPanel(4, "A");
  window.resize(800, 400);
  window.show();
  int w[4];
  for (int i = 0; i < 4; ++i)
    w[i] = bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i + 1))->width();
  EXPECT_NEAR(w[0], w[1], 2);
  EXPECT_NEAR(w[1], w[2], 2);
  EXPECT_GT(w[3], w[0] + 20);
}

}  // namespace
}  // namespace km52t
