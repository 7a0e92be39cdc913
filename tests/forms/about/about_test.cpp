// The About window and the product pictures: which clicks hide it, which
// open a page, one window at a time, and a fresh one after the close box.

#include <QTest>

#include "forms/detect/detection_fixture.h"
#include "support/recording_opener.h"

namespace km52t {
namespace {

using test::RecordingOpener;

// Adds the About window on top of a detection setup connected to a T6534K at address 1, 9600 baud.
class AboutTest : public DetectionTest {
 protected:
  AboutTest() {
    // Set before anything is clicked, so every page open lands in the recorder instead of opening
    // a browser.
    program->setUrlOpener(opener);
    connect(Model::T6534K, 1, 9600);
  }

  // Menu5 opens About from the given main window, and the window is returned for checks.
  Dialog& showAbout(DetectionForm& from) {
    from.Menu5->trigger();
    EXPECT_NE(program->about().window(), nullptr);
    return *program->about().window();
  }

  const QString web = QString::fromStdString(Settings().makerWeb);
  RecordingOpener opener;
};

TEST_F(AboutTest, EveryMainWindowShowsTheOneAboutWindow) {
  Dialog& about = showAbout(form3());
  EXPECT_TRUE(about.isVisible());
  EXPECT_EQ(about.windowTitle(), "关于");
  EXPECT_EQ(about.Label1->text(), "KM52T测试软件");
  EXPECT_EQ(about.Label2->text(), "版本：V1.0");
  EXPECT_EQ(about.Label3->text(), QString::fromStdString(Settings().makerName));
  EXPECT_EQ(about.Label4->text(), web);
  // cWindow records the main window About was opened from.
  EXPECT_EQ(state().cWindow, 3);

  // A second request returns the same object and does not build a new one.
  EXPECT_EQ(&showAbout(form3()), &about);
  form3().Menu3_1->trigger();  // to the single-phase window
  EXPECT_EQ(&showAbout(form2()), &about);
  EXPECT_EQ(state().cWindow, 2);
  program->form4().Menu5->trigger();
  program->form5().Menu5->trigger();
  program->form7().Menu5->trigger();
  program->form8().Menu5->trigger();
  EXPECT_EQ(program->about().window(), &about);
  // Counts visible top-level widgets named Dialog to prove there is only one.
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Dialog" && w->isVisible()) ++shown;
  EXPECT_EQ(shown, 1);
}

TEST_F(AboutTest, EveryClickHidesItOnlyTheLinkOpensAPage) {
  // Reopened on each pass, because every click hides it.
  for (const char* name : {"Label1", "Image1", "Label2", "Label3"}) {
    Dialog& about = showAbout(form3());
    QTest::mouseClick(about.findChild<QWidget*>(name), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible()) << name;
  }
  Dialog& about = showAbout(form3());
  // A press near the corner of the central widget, on no label.
  QTest::mousePress(about.centralWidget(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_FALSE(about.isVisible()) << "the empty surface";
  EXPECT_TRUE(opener.opened.empty());

  showAbout(form3());
  // The reference stays valid because the hidden window is the same object that is shown again.
  QTest::mouseClick(about.Label4, Qt::LeftButton);
  EXPECT_EQ(opener.opened, std::vector<QString>{web});
  EXPECT_FALSE(about.isVisible());
  // Focus goes back to the window About was opened from.
  EXPECT_EQ(program->registry().activeForm(), &form3());
}

TEST_F(AboutTest, ThePicturesOpenTheProductPagesOnEveryMainWindow) {
  const char* paths[] = {"/products-gsm.html", "/products-gprs.html", "/products-diantai.html",
                         "/products-t6500.html"};
  const char* tips[] = {"短信模块", "GPRS模块", "无线数传模块", "测控模块"};
  for (Form* f :
       std::initializer_list<Form*>{&form3(), &form2(), &program->form4(), &program->form5(),
                                    &program->form7(), &program->form8()}) {
    for (int i = 0; i < 4; ++i) {
      auto* image = f->findChild<ClickLabel*>(QStringLiteral("Image%1").arg(i + 1));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->toolTip(), tips[i]);
      EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
      // Cleared before each click, so each check sees exactly one address.
      opener.opened.clear();
      QTest::mouseClick(image, Qt::LeftButton);
      EXPECT_EQ(opener.opened, std::vector<QString>{web + paths[i]})
          << f->objectName().toStdString();
    }
  }
}

TEST_F(AboutTest, EachPictureFillsItsBoxAndOneCopyServesEveryWindow) {
  for (int i = 0; i < 4; ++i) {
    const QPixmap first = form2().Pictures->Image[static_cast<std::size_t>(i)]->pixmap();
    for (Form* f : std::initializer_list<Form*>{&form3(), &program->form4(), &program->form5(),
                                                &program->form7(), &program->form8()}) {
      const QPixmap p = f->findChild<ClickLabel*>(QStringLiteral("Image%1").arg(i + 1))->pixmap();
      // Equal cacheKey values mean the windows share one pixmap's data instead of each loading its
      // own.
      EXPECT_EQ(p.cacheKey(), first.cacheKey()) << f->objectName().toStdString() << " " << i;
    }
    ClickLabel* image = form2().Pictures->Image[static_cast<std::size_t>(i)];
    // The pixmap size equals the label's contents rectangle, so the picture is scaled to fill its
    // box.
    EXPECT_EQ(first.deviceIndependentSize().toSize(), image->contentsRect().size());
    // Drawn, not left blank: a picture has more than its background colour.
    const QImage drawn = first.toImage();
    // The centre pixel and the corner pixel differ only if something was drawn.
    EXPECT_NE(drawn.pixel(drawn.width() / 2, drawn.height() / 2), drawn.pixel(1, 1)) << i;
  }
  Dialog& about = showAbout(form3());
  EXPECT_EQ(about.Image1->pixmap().deviceIndependentSize().toSize(),
            about.Image1->contentsRect().size());
}

TEST_F(AboutTest, TheCloseBoxDiscardsItTheNextOneIsCentredAgain) {
  Dialog& about = showAbout(form3());
  const QPoint centred = about.pos();
  about.move(centred + QPoint(40, 30));
  showAbout(form3());
  // A hidden window keeps its position when shown again.
  EXPECT_EQ(program->about().window()->pos(), centred + QPoint(40, 30)) << "hidden, not reloaded";

  // The close box destroys the window, so about() holds none afterwards.
  about.close();
  EXPECT_EQ(program->about().window(), nullptr);
  EXPECT_EQ(program->registry().activeForm(), &form3());
  Dialog& fresh = showAbout(form3());
  EXPECT_EQ(fresh.pos(), centred);
  EXPECT_TRUE(fresh.isVisible());
}

TEST_F(AboutTest, ASearchGoesOnBehindTheAboutWindow) {
  form3().Option3->click();
  form3().Text1->setText("1");
  form3().Text2->setText("5");
  form3().Command1->click();
  showAbout(form3());
  EXPECT_TRUE(form3().Menu5->isEnabled());
  // Drops earlier writes so the count covers only the next 3 s.
  takeWrites();
  // Moves the test clock 3000 ms past now.
  at(clock.nowUs() / 1000 + 3000);
  EXPECT_GE(takeWrites().size(), 2u) << "one request a second";
  EXPECT_TRUE(program->about().window()->isVisible());
}

}  // namespace
}  // namespace km52t
