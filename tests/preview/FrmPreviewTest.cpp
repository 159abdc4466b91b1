#include "preview/FrmPreview.h"

#include "engine/PrintDocument.h"
#include "options/PrintOptions.h"
#include "support/FakePrinter.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "preview/DlgFileList.h"
#include "preview/DlgZoomRate.h"
#include "preview/PreviewBox.h"

#include "TestUtil.h"
#include "res/Strings.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QToolBar>

#include <climits>

#include <gtest/gtest.h>

namespace {

class FrmPreviewTest : public ::testing::Test {
protected:
  // A document of the given pages: each file is a run of form-fed pages.
  std::unique_ptr<TPrintDocument> Document(const std::vector<int>& pagesPerFile) {
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FTree.Path() + u'/';
    doc->SetOptions(FOptions);
    for (std::size_t i = 0; i < pagesPerFile.size(); ++i) {
      std::string text;
      for (int p = 0; p < pagesPerFile[i]; ++p)
        text += (p ? "\f" : "") + std::string("page ") + std::to_string(p + 1) + "\n";
      const QString name = QStringLiteral("f%1.txt").arg(i);
      FTree.Bytes(name, text);
      doc->AddFile(FTree.Abs(name));
    }
    return doc;
  }
  TForm_Preview& Open(const std::vector<int>& pagesPerFile) {
    FForm = std::make_unique<TForm_Preview>();
    FForm->resize(500, 400);
    FForm->SetDocument(Document(pagesPerFile));
    FForm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    return *FForm;
  }
  void Trigger(const char* action) {
    QAction* a = FForm->Action(QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
  void TypePage(const QString& text) {
    FForm->EditPage()->setFocus();
    FForm->EditPage()->setText(text);
    QTest::keyClick(FForm->EditPage(), Qt::Key_Return);
  }
  QString IniText() {
    QFile f(FIni.filePath("Tessaline.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QStringList CheckedZooms() {
    QStringList checked;
    for (const char* name :
         {"CmdZoomNormal", "CmdZoomDouble", "CmdZoomHalf", "CmdFitWidth", "CmdFitHeight", "CmdFitBoth"})
      if (FForm->Action(QLatin1String(name))->isChecked()) checked << QLatin1String(name);
    return checked;
  }

  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TScopedPrinter FPrinter{std::make_unique<TFakePrinter>(600)};
  TPrintOptions FOptions;
  TFileTree FTree;
  std::unique_ptr<TForm_Preview> FForm;
};

TEST_F(FrmPreviewTest, ShowsTheDocumentFromItsFirstPage) {
  TForm_Preview& form = Open({2, 3});
  EXPECT_EQ(form.windowTitle(), "プレビュー");
  EXPECT_EQ(form.PageCount(), 5);
  EXPECT_EQ(form.CurrentPage(), 1);
  EXPECT_EQ(form.LblTotalPages()->text(), "5");
  EXPECT_EQ(form.EditPage()->text(), "1");
  EXPECT_EQ(form.ScrollPage()->Max(), 5);
  EXPECT_TRUE(form.Document()->Previewing);
  EXPECT_FALSE(form.PreviewBox()->Page().isNull());
  EXPECT_EQ(QApplication::focusWidget(), form.PreviewBox());
}

// The first time, the preview takes most of the screen's height and shows a whole
// page at 100 % where the screen is wide enough; afterwards its stored placement.
TEST_F(FrmPreviewTest, TheFirstSizeFitsAPageAtFullSize) {
  FForm = std::make_unique<TForm_Preview>();
  const QRect area = FForm->screen()->availableGeometry();
  const QSize size = FForm->size();
  EXPECT_GE(size.height(), area.height() * 17 / 20);
  EXPECT_LE(size.height(), area.height());
  const int page = FForm->PreviewBox()->Metrics().PageSize(ztNormal, 100, QSize()).width();
  EXPECT_TRUE(size.width() > page || size.width() == area.width() * 9 / 10) << size.width() << " " << page;
  EXPECT_GE(size.width(), 640);
  EXPECT_LE(std::abs(FForm->geometry().center().x() - area.center().x()), 1);
  FForm.reset();
  TForm_Preview& form = Open({1});
  form.setGeometry(40, 30, 500, 400);
  form.hide();
  FForm = std::make_unique<TForm_Preview>();
  EXPECT_EQ(FForm->geometry(), QRect(40, 30, 500, 400));
}

TEST_F(FrmPreviewTest, OnePageDocumentStaysOnPageOne) {
  TForm_Preview& form = Open({1});
  for (const char* action : {"CmdPageNext", "CmdPagePrev", "CmdPageFirst", "CmdPageLast"}) {
    Trigger(action);
    EXPECT_EQ(form.CurrentPage(), 1) << action;
  }
  QScrollBar* bar = form.PreviewBox()->verticalScrollBar();
  bar->setValue(bar->maximum());
  QTest::keyClick(form.PreviewBox(), Qt::Key_PageDown);
  bar->setValue(0);
  QTest::keyClick(form.PreviewBox(), Qt::Key_PageUp);
  form.ScrollPage()->NextButton()->click();
  EXPECT_EQ(form.CurrentPage(), 1);
  EXPECT_EQ(form.EditPage()->text(), "1");
}

TEST_F(FrmPreviewTest, PageCommandsAndKeysTurnPages) {
  TForm_Preview& form = Open({6});
  Trigger("CmdPageLast");
  EXPECT_EQ(form.CurrentPage(), 6);
  Trigger("CmdPageFirst");
  Trigger("CmdPageNext");
  Trigger("CmdPageNext");
  EXPECT_EQ(form.CurrentPage(), 3);
  // Page Down at the bottom of page 3 shows page 4 from its top.
  QScrollBar* bar = form.PreviewBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  QTest::keyClick(form.PreviewBox(), Qt::Key_PageDown);
  EXPECT_EQ(form.CurrentPage(), 4);
  EXPECT_EQ(form.EditPage()->text(), "4");
  EXPECT_EQ(bar->value(), 0);
  // The up-down arrows step through the pages; the shortcuts act in the page.
  form.ScrollPage()->PrevButton()->click();
  EXPECT_EQ(form.CurrentPage(), 3);
  QTest::keyClick(form.PreviewBox(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(form.CurrentPage(), 4);
  QTest::keyClick(form.PreviewBox(), Qt::Key_End, Qt::AltModifier);
  EXPECT_EQ(form.CurrentPage(), 6);
}

TEST_F(FrmPreviewTest, TypedPageOutsideTheDocumentRestoresTheCurrentOne) {
  TForm_Preview& form = Open({5});
  TypePage("3");
  EXPECT_EQ(form.CurrentPage(), 3);
  EXPECT_EQ(form.EditPage()->selectedText(), "3");
  for (const char* typed : {"0", "6", "abc", "", "-2", "3.5"}) {
    TypePage(QString::fromLatin1(typed));
    EXPECT_EQ(form.CurrentPage(), 3) << typed;
    EXPECT_EQ(form.EditPage()->text(), "3") << typed;
  }
  // Leaving the box goes to the page typed, too.
  form.EditPage()->setFocus();
  form.EditPage()->setText("5");
  form.PreviewBox()->setFocus();
  EXPECT_EQ(form.CurrentPage(), 5);
  // Ctrl+G puts the focus into the box with its text selected.
  Trigger("CmdGotoPage");
  EXPECT_EQ(QApplication::focusWidget(), form.EditPage());
  EXPECT_EQ(form.EditPage()->selectedText(), "5");
}

TEST_F(FrmPreviewTest, ZoomCommandsClampAndMarkTheZoomShown) {
  TForm_Preview& form = Open({1});
  TPreviewBox& box = *form.PreviewBox();
  EXPECT_EQ(CheckedZooms(), QStringList{"CmdZoomNormal"});
  form.ApplyZoomRate(5);
  Trigger("CmdZoomOut");
  EXPECT_EQ(box.ZoomRate(), 1);
  EXPECT_EQ(CheckedZooms(), QStringList());
  form.ApplyZoomRate(995);
  Trigger("CmdZoomIn");
  EXPECT_EQ(box.ZoomRate(), 1000);
  Trigger("CmdZoomDouble");
  EXPECT_EQ(CheckedZooms(), QStringList{"CmdZoomDouble"});
  // Triggering the marked command again keeps its mark.
  Trigger("CmdZoomDouble");
  EXPECT_EQ(CheckedZooms(), QStringList{"CmdZoomDouble"});
  // Zoom in from a fitted zoom adds ten points to the rate shown.
  Trigger("CmdFitBoth");
  EXPECT_EQ(CheckedZooms(), QStringList{"CmdFitBoth"});
  const int shown = box.CurrentZoomRate();
  Trigger("CmdZoomIn");
  EXPECT_EQ(box.ZoomType(), ztNormal);
  EXPECT_EQ(box.ZoomRate(), shown + 10);
  Trigger("CmdZoomHalf");
  EXPECT_EQ(box.ZoomRate(), 50);
  EXPECT_EQ(CheckedZooms(), QStringList{"CmdZoomHalf"});
}

TEST_F(FrmPreviewTest, MenusAndShortcuts) {
  TForm_Preview& form = Open({1});
  QStringList page;
  for (QAction* a : form.PopupPage()->actions())
    page << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(page, QStringList({"前のページ(&P)", "次のページ(&N)", "先頭ページ(&F)", "最終ページ(&L)", "-",
                               "ページ番号指定(&G)...", "ファイル指定(&E)..."}));
  QStringList zoom;
  for (QAction* a : form.PopupZoom()->actions())
    zoom << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(zoom, QStringList({"CmdZoomNormal", "CmdZoomDouble", "CmdZoomHalf", "CmdFitWidth", "CmdFitHeight",
                               "CmdFitBoth", "-", "CmdZoomIn", "CmdZoomOut", "-", "CmdZoomCustom"}));
  EXPECT_EQ(form.Action("CmdFitBoth")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
  EXPECT_EQ(form.Action("CmdClose")->shortcut(), QKeySequence(Qt::Key_Escape));
  EXPECT_EQ(form.PreviewToolBar()->windowTitle(), "プレビューの操作");
  // Esc in the page closes the window, which lets the document go.
  QTest::keyClick(form.PreviewBox(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.Document(), nullptr);
}

TEST_F(FrmPreviewTest, RightClickInThePageShowsTheZoomMenu) {
  TForm_Preview& form = Open({1});
  QWidget* page = form.PreviewBox()->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), page->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(page, &click);
  EXPECT_TRUE(form.PopupZoom()->isVisible());
  form.PopupZoom()->close();
}

TEST_F(FrmPreviewTest, FloatingToolbarRefusesToCloseAndDocksBack) {
  TForm_Preview& form = Open({1});
  EXPECT_EQ(form.ToolBarState(), tsDockedTop);
  // A dock band is the toolbar's height along the top site, or just above the
  // bottom one.
  const QRect top = form.GetDockRect(form.DockSiteTop());
  EXPECT_EQ(top.topLeft(), form.DockSiteTop()->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(top.height(), form.PreviewToolBar()->height());
  EXPECT_EQ(form.DockSiteAt(top.center() + QPoint(0, top.height() / 2 + 9)), form.DockSiteTop());
  EXPECT_EQ(form.DockSiteAt(form.PreviewBox()->mapToGlobal(form.PreviewBox()->rect().center())), nullptr);

  form.FloatToolBar(QRect(100, 120, 300, 40));
  EXPECT_EQ(form.ToolBarState(), tsFloating);
  ASSERT_NE(form.FloatingForm(), nullptr);
  EXPECT_TRUE(form.FloatingForm()->isVisible());
  EXPECT_FALSE(form.FloatingForm()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form.FloatingForm()->close());
  EXPECT_TRUE(form.FloatingForm()->isVisible());
  // Hiding the window hides the floating toolbar; showing it brings it back.
  form.hide();
  EXPECT_FALSE(form.FloatingForm()->isVisible());
  form.show();
  EXPECT_TRUE(form.FloatingForm()->isVisible());

  form.DockToolBar(form.DockSiteBottom());
  EXPECT_EQ(form.ToolBarState(), tsDockedBottom);
  EXPECT_TRUE(form.PreviewToolBar()->isVisible());
  EXPECT_GT(form.DockSiteBottom()->mapTo(&form, QPoint(0, 0)).y(), form.PreviewBox()->y());
}

TEST_F(FrmPreviewTest, SettingsSurviveBetweenRuns) {
  TForm_Preview& form = Open({1});
  form.ApplyZoomRate(150);
  const QRect placement(40, 50, 520, 430);
  form.setGeometry(placement);
  form.FloatToolBar(QRect(200, 300, 10, 10));
  const QRect floating = form.FloatingForm()->geometry();
  form.hide();
  const QString ini = IniText();
  EXPECT_TRUE(ini.contains("[Preview]")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("ZoomType=0\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("ZoomRate=150\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("ToolBarState=2\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains(QStringLiteral("ToolBarPlacement=\"200,300,%1,%2\"\n")
                               .arg(floating.right() + 1)
                               .arg(floating.bottom() + 1)))
      << ini.toStdString();
  EXPECT_TRUE(ini.contains("WindowPlacement=\"40,50,560,480\"\n")) << ini.toStdString();

  FForm.reset();
  FForm = std::make_unique<TForm_Preview>();
  EXPECT_EQ(FForm->PreviewBox()->ZoomRate(), 150);
  EXPECT_EQ(CheckedZooms(), QStringList());
  EXPECT_EQ(FForm->geometry(), placement);
  EXPECT_EQ(FForm->ToolBarState(), tsFloating);
  EXPECT_EQ(FForm->FloatingForm()->geometry().topLeft(), QPoint(200, 300));
  EXPECT_EQ(FForm->FloatingForm()->geometry(), floating);
  FForm->show();
  EXPECT_TRUE(FForm->FloatingForm()->isVisible());
}

TEST_F(FrmPreviewTest, MaximizedWindowKeepsItsNormalPlacement) {
  {
    TIniFile ini(FIni.filePath("Tessaline.ini"));
    ini.WriteString("Preview", "WindowPlacement", "30,40,530,440");
    ini.WriteString("Preview", "ToolBarState", "1");
  }
  TForm_Preview& form = Open({1});
  EXPECT_EQ(form.ToolBarState(), tsDockedBottom);
  form.showMaximized();
  form.hide();
  const QString ini = IniText();
  EXPECT_TRUE(ini.contains("WindowMaximized=1\n")) << ini.toStdString();
  TConfigIo io("Preview", cmRead);
  TRect kept;
  EXPECT_TRUE(io.ReadRect("WindowPlacement", kept));
  EXPECT_EQ(kept, (TRect{30, 40, 530, 440}));
  EXPECT_TRUE(ini.contains("ToolBarState=1\n")) << ini.toStdString();
}

TEST_F(FrmPreviewTest, StoredValuesOffTheScreenOrOutOfRangeAreIgnored) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  {
    TIniFile ini(FIni.filePath("Tessaline.ini"));
    const QString off = QStringLiteral("%1,10,%2,100").arg(screen.right() + 50).arg(screen.right() + 400);
    ini.WriteString("Preview", "WindowPlacement", off);
    ini.WriteString("Preview", "ToolBarState", "2");
    ini.WriteString("Preview", "ToolBarPlacement", "10,10,10,50"); // empty
    ini.WriteString("Preview", "ZoomType", "9");
    ini.WriteString("Preview", "ZoomRate", "5000");
  }
  TForm_Preview form;
  EXPECT_LT(form.geometry().left(), screen.right());
  EXPECT_EQ(form.ToolBarState(), tsDockedTop);
  EXPECT_EQ(form.PreviewBox()->ZoomType(), ztNormal);
  EXPECT_EQ(form.PreviewBox()->ZoomRate(), 100);

  EXPECT_TRUE(IsRectOnScreen(TRect{0, 0, 10, 10}));
  EXPECT_FALSE(IsRectOnScreen(TRect{-100, 0, 0, 10})); // right edge at 0
  EXPECT_FALSE(IsRectOnScreen(TRect{10, 10, 10, 20}));
  EXPECT_FALSE(IsRectOnScreen(TRect{0, screen.bottom() + 1, 10, screen.bottom() + 50}));
  // Sides whose width does not fit an int are no rectangle at all.
  EXPECT_FALSE(IsRectOnScreen(TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
  // Near the ends of an int, Qt's intersection wraps around and would find it on
  // the screen.
  EXPECT_FALSE(IsRectOnScreen(TRect{INT_MIN, INT_MIN, INT_MIN + 640, INT_MIN + 400}));
}

// A stored placement larger than the screen shrinks to the screen's available area
// (a window of 100000 pixels ate memory without end); so does the floating toolbar.
TEST_F(FrmPreviewTest, StoredPlacementsLargerThanTheScreenShrink) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  {
    TIniFile ini(FIni.filePath("Tessaline.ini"));
    ini.WriteString("Preview", "WindowPlacement", "0,0,100000,100000");
    ini.WriteString("Preview", "ToolBarState", "2");
    ini.WriteString("Preview", "ToolBarPlacement", "10,10,100000,100000");
  }
  TForm_Preview form;
  EXPECT_EQ(form.geometry(), QRect(QPoint(0, 0), area.size()));
  ASSERT_EQ(form.ToolBarState(), tsFloating);
  EXPECT_LE(form.FloatingForm()->width(), area.width());
  EXPECT_LE(form.FloatingForm()->height(), area.height());
  form.SavePreviewSettings();
  TRect saved;
  ASSERT_TRUE(
      TConfigIo(QStringLiteral("Preview"), cmRead).ReadRect(QStringLiteral("WindowPlacement"), saved));
  EXPECT_EQ(saved, TRect::FromQRect(QRect(QPoint(0, 0), area.size())));
}

// A placement kept from a larger screen moves as far as the whole window, or the
// floating toolbar, needs to show on this one.
TEST_F(FrmPreviewTest, AStoredPlacementKeepsTheWholeWindowOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect off(area.center(), area.size());
  {
    TIniFile ini(FIni.filePath("Tessaline.ini"));
    const auto side = [](const QRect& r) {
      return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
    };
    ini.WriteString("Preview", "WindowPlacement", side(off));
    ini.WriteString("Preview", "ToolBarState", "2");
    ini.WriteString("Preview", "ToolBarPlacement", side(QRect(area.right() - 20, area.top() + 10, 300, 40)));
  }
  TForm_Preview form;
  EXPECT_EQ(form.geometry(), area);
  ASSERT_EQ(form.ToolBarState(), tsFloating);
  EXPECT_TRUE(area.contains(form.FloatingForm()->geometry()))
      << form.FloatingForm()->x() << "," << form.FloatingForm()->y();
}

// The single window: made on first use, hidden on close, the layout error passed on
// with the window left hidden.
TEST_F(FrmPreviewTest, ShowPreviewKeepsOneWindow) {
  ASSERT_EQ(Form_Preview(), nullptr);
  ShowPreview(Document({3}));
  TForm_Preview* form = Form_Preview();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  form->GoToPage(2);
  ShowPreview(Document({2}));
  EXPECT_EQ(Form_Preview(), form);
  EXPECT_EQ(form->CurrentPage(), 1);
  EXPECT_EQ(form->PageCount(), 2);
  ClosePreview();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Document(), nullptr);

  // Margins that leave no room for text: the error reaches the caller.
  FOptions.SetMargin(MarginTop, {150.0, luMillimeter});
  FOptions.SetMargin(MarginBottom, {150.0, luMillimeter});
  auto doc = Document({1});
  EXPECT_THROW(ShowPreview(std::move(doc)), Exception);
  EXPECT_FALSE(form->isVisible());
  EXPECT_NE(form->Document(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  FreePreview();
  EXPECT_EQ(Form_Preview(), nullptr);
}

} // namespace

namespace {

// Runs act on the modal dialog of type T that the command opens.
template <typename T> void OnDialog(const std::function<void(T&)>& act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

// The file jump opens on the file of the current page and shows the first page of
// the file chosen.
// The page box's count is the limit's when the limit cut the document, and the
// window says so beside it; a document that ends within the limit says nothing.
TEST_F(FrmPreviewTest, APageLimitThatCutsTheDocumentIsShown) {
  const struct {
    int limit;
    bool cut;
    int pages;
  } cases[] = {
      {0, false, 7}, {5, true, 5}, // the second file runs on past page 5
      {3, true, 3},                // the second file would start past the limit
      {7, false, 7}, {10, false, 7},
  };
  FForm = std::make_unique<TForm_Preview>();
  FForm->resize(800, 400);
  FForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  for (const auto& c : cases) {
    auto doc = Document({3, 4});
    doc->PageLimit = c.limit;
    FForm->SetDocument(std::move(doc));
    EXPECT_EQ(FForm->PageCount(), c.pages) << c.limit;
    EXPECT_EQ(FForm->LblTotalPages()->text(), QString::number(c.pages)) << c.limit;
    EXPECT_EQ(FForm->PageLimitCut(), c.cut) << c.limit;
    QCoreApplication::processEvents(); // the toolbar lays itself out
    EXPECT_EQ(FForm->LblPageLimit()->isVisible(), c.cut) << c.limit;
    if (c.cut) EXPECT_EQ(FForm->LblPageLimit()->text(), Format(Str::PreviewPagesCut(), {c.pages}));
  }
}

TEST_F(FrmPreviewTest, FileJumpSelectsTheCurrentFileAndJumps) {
  TForm_Preview& form = Open({2, 3, 1, 2});
  form.GoToPage(4); // the second file's second page
  int shown = -2;
  OnDialog<TForm_FileList>([&](TForm_FileList& d) {
    shown = d.SelectedIndex();
    d.SelectIndex(3);
    d.accept();
  });
  QTest::keyClick(form.PreviewBox(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(form.CurrentPage(), 7);
  EXPECT_EQ(form.EditPage()->text(), "7");

  OnDialog<TForm_FileList>([](TForm_FileList& d) {
    d.SelectIndex(0);
    d.reject();
  });
  form.Action("CmdChooseFile")->trigger();
  EXPECT_EQ(form.CurrentPage(), 7);
}

// Several pages to a sheet: the box shows sheets, and the page box, the total and
// the file jump count pages. Turning the page turns the sheet; a page typed or
// jumped to shows the sheet that holds it.
TEST_F(FrmPreviewTest, SheetsOfSeveralPagesCountPagesAndTurnBySheet) {
  FOptions.PagesPerSheet = 4;
  FOptions.SetDefaultFonts();
  TForm_Preview& form = Open({2, 3, 1, 2}); // 8 pages on 2 sheets
  EXPECT_EQ(form.PageCount(), 8);
  EXPECT_EQ(form.LblTotalPages()->text(), "8");
  EXPECT_FALSE(form.PreviewBox()->SheetTurned());
  const QByteArray first = form.PreviewBox()->PageData();
  Trigger("CmdPageNext");
  EXPECT_EQ(form.CurrentPage(), 5);
  EXPECT_EQ(form.EditPage()->text(), "5");
  const QByteArray second = form.PreviewBox()->PageData();
  EXPECT_NE(second, first);
  Trigger("CmdPagePrev");
  EXPECT_EQ(form.CurrentPage(), 1);
  EXPECT_EQ(form.PreviewBox()->PageData(), first);
  TypePage("7");
  EXPECT_EQ(form.CurrentPage(), 7);
  EXPECT_EQ(form.PreviewBox()->PageData(), second);
  TypePage("3"); // on the sheet shown: the page box moves, the sheet stays
  EXPECT_EQ(form.CurrentPage(), 3);
  EXPECT_EQ(form.PreviewBox()->PageData(), first);
  // Page Down at the bottom of the first sheet shows the second from its top.
  QScrollBar* bar = form.PreviewBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  QTest::keyClick(form.PreviewBox(), Qt::Key_PageDown);
  EXPECT_EQ(form.CurrentPage(), 5);
  EXPECT_EQ(bar->value(), 0);
  // The file jump names the first page of the file, on its sheet.
  OnDialog<TForm_FileList>([&](TForm_FileList& d) {
    d.SelectIndex(1);
    d.accept();
  });
  form.Action("CmdChooseFile")->trigger();
  EXPECT_EQ(form.CurrentPage(), 3);
  EXPECT_EQ(form.PreviewBox()->PageData(), first);

  // Two to a sheet: the sheet is the paper turned.
  FOptions.PagesPerSheet = 2;
  form.SetDocument(Document({3}));
  EXPECT_TRUE(form.PreviewBox()->SheetTurned());
  const TPreviewMetrics m = form.PreviewBox()->Metrics();
  EXPECT_GT(m.PhysicalWidth, m.PhysicalHeight);
  Trigger("CmdPageLast");
  EXPECT_EQ(form.CurrentPage(), 3);
  Trigger("CmdPagePrev");
  EXPECT_EQ(form.CurrentPage(), 1);
}

// A sheet of several pages larger than the window: opening the preview, a page
// typed, a page turned and a file jumped to each bring the page's cell on the
// sheet into view, also where the sheet stays the same. Along each axis the view
// holds the whole cell or lies inside it.
TEST_F(FrmPreviewTest, GoingToAPageBringsItsCellOnTheSheetIntoView) {
  struct TStep {
    const char* Do; // a page typed, an action or "file" for the second file
    int Page;
  };
  struct TCase {
    const char* Name;
    bool Booklet;
    int PerSheet;
    std::vector<TStep> Steps;
  };
  // Two files of five and three pages; as a booklet the sides are {8,1} {2,7} {6,3}
  // {4,5}, the second file beginning on page 6.
  const TCase cases[] = {
      {"booklet",
       true,
       1,
       {{"", 1},
        {"2", 2},
        {"7", 7},
        {"file", 6},
        {"CmdPageLast", 8},
        {"CmdPageFirst", 1},
        {"CmdPageNext", 2}}},
      {"four a sheet",
       false,
       4,
       {{"", 1}, {"4", 4}, {"2", 2}, {"3", 3}, {"file", 6}, {"CmdPageLast", 8}, {"CmdPagePrev", 1}}},
  };
  // Within a screen pixel, in printer pixels of the sheet.
  qreal pixel = 1;
  const auto holds = [&](qreal viewFrom, qreal viewTo, qreal cellFrom, qreal cellTo) {
    return (viewFrom <= cellFrom + pixel && viewTo >= cellTo - pixel) ||
           (viewFrom >= cellFrom - pixel && viewTo <= cellTo + pixel);
  };
  FOptions.SetDefaultFonts();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FOptions.Booklet = c.Booklet;
    FOptions.PagesPerSheet = c.PerSheet;
    FForm = std::make_unique<TForm_Preview>();
    FForm->resize(500, 400);
    FForm->PreviewBox()->SetNormalZoom(100);
    FForm->SetDocument(Document({5, 3}));
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    TForm_Preview& form = *FForm;
    for (const TStep& step : c.Steps) {
      SCOPED_TRACE(step.Do);
      const QString what = QLatin1String(step.Do);
      if (what == "file") {
        OnDialog<TForm_FileList>([](TForm_FileList& d) {
          d.SelectIndex(1);
          d.accept();
        });
        form.Action("CmdChooseFile")->trigger();
      } else if (what.startsWith("Cmd")) {
        Trigger(step.Do);
      } else if (!what.isEmpty()) {
        TypePage(what);
      }
      ASSERT_EQ(form.CurrentPage(), step.Page);
      const QRect cell = form.Document()->PageRectOnSheet(step.Page);
      const QRectF view = form.PreviewBox()->VisibleSheetRect();
      ASSERT_FALSE(cell.isEmpty());
      pixel = 1.5 * form.PreviewBox()->Metrics().PhysicalWidth / form.PreviewBox()->GetPageSize().width();
      // The window shows less than the sheet, so that a wrong place is seen.
      ASSERT_LT(view.width(), form.Document()->SheetSize().width() * 0.9);
      EXPECT_TRUE(holds(view.left(), view.right(), cell.left(), cell.right() + 1))
          << view.left() << "-" << view.right() << " " << cell.left() << "-" << cell.right();
      EXPECT_TRUE(holds(view.top(), view.bottom(), cell.top(), cell.bottom() + 1))
          << view.top() << "-" << view.bottom() << " " << cell.top() << "-" << cell.bottom();
    }
  }
}

TEST_F(FrmPreviewTest, CustomZoomOpensAtTheRateShownAndClearsTheMarks) {
  TForm_Preview& form = Open({1});
  form.Action("CmdFitBoth")->trigger();
  const int shown = form.PreviewBox()->CurrentZoomRate();
  int offered = 0;
  OnDialog<TForm_ZoomRate>([&](TForm_ZoomRate& d) {
    offered = d.GetRate();
    d.SetRate(150);
    d.accept();
  });
  form.Action("CmdZoomCustom")->trigger();
  EXPECT_EQ(offered, shown);
  EXPECT_EQ(form.PreviewBox()->ZoomType(), ztNormal);
  EXPECT_EQ(form.PreviewBox()->ZoomRate(), 150);
  EXPECT_EQ(CheckedZooms(), QStringList());
}

} // namespace

// The print command sits in the toolbar and in the context menu, runs the command
// it is given, and is off without one.
TEST_F(FrmPreviewTest, ThePrintCommandInTheToolbarAndTheContextMenu) {
  TForm_Preview& form = Open({2});
  QAction* print = form.Action("CmdPrint");
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->text(), Str::CmdPrintExecuteCaption());
  EXPECT_EQ(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  auto* button = form.PreviewToolBar()->findChild<QToolButton*>("tbPrint");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->defaultAction(), print);
  EXPECT_FALSE(print->isEnabled());
  int printed = 0;
  form.SetPrintCommand([&] { ++printed; });
  EXPECT_TRUE(print->isEnabled());
  QTest::keyClick(form.PreviewBox(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(printed, 1);

  QWidget* page = form.PreviewBox()->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), page->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(page, &click);
  ASSERT_TRUE(form.PopupZoom()->isVisible());
  EXPECT_EQ(form.PopupZoom()->actions().last(), print);
  form.PopupZoom()->close();
  // The toolbar's zoom menu is the zoom menu alone.
  EXPECT_FALSE(form.PopupZoom()->actions().contains(print));
  EXPECT_EQ(form.PopupZoom()->actions().last(), form.Action("CmdZoomCustom"));
}

// The toolbar's two command buttons look alike: the theme's icon beside the caption.
TEST_F(FrmPreviewTest, ThePrintAndCloseButtonsShowAnIconBesideTheirCaption) {
  TForm_Preview& form = Open({2});
  const struct {
    const char* Button;
    const char* Icon;
  } cases[] = {{"tbPrint", "document-print"}, {"tbClose", "window-close"}};
  for (const auto& c : cases) {
    auto* button = form.PreviewToolBar()->findChild<QToolButton*>(c.Button);
    ASSERT_NE(button, nullptr) << c.Button;
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << c.Button;
    // The test's platform may have no icon theme at all.
    if (QIcon::hasThemeIcon(c.Icon)) EXPECT_EQ(button->defaultAction()->icon().name(), c.Icon) << c.Button;
    EXPECT_FALSE(button->text().isEmpty()) << c.Button;
  }
}

// Ctrl with the wheel zooms by ten points a notch, a half notch waits for the other
// half; the wheel alone scrolls and leaves the zoom.
TEST_F(FrmPreviewTest, CtrlAndTheWheelZoom) {
  TForm_Preview& form = Open({2});
  form.ApplyZoomRate(100);
  QWidget* page = form.PreviewBox()->viewport();
  const auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent event(QPointF(30, 30), page->mapToGlobal(QPointF(30, 30)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &event);
  };
  const struct {
    int Delta;
    Qt::KeyboardModifiers Mods;
    int Rate;
  } cases[] = {
      {120, Qt::ControlModifier, 110}, {240, Qt::ControlModifier, 130}, {-120, Qt::ControlModifier, 120},
      {60, Qt::ControlModifier, 120},  {60, Qt::ControlModifier, 130},  {-120, Qt::NoModifier, 130},
  };
  for (const auto& c : cases) {
    wheel(c.Delta, c.Mods);
    EXPECT_EQ(form.PreviewBox()->ZoomRate(), c.Rate) << c.Delta;
  }
  EXPECT_GT(form.PreviewBox()->verticalScrollBar()->value(), 0); // the last one scrolled
}

// The menus' Ctrl+I and Ctrl+O, and the keys of other viewers: Ctrl with plus,
// equals or minus, also on the keypad. The menus name the menus' own keys.
TEST_F(FrmPreviewTest, ZoomKeysOfTheMenusAndOfOtherViewers) {
  TForm_Preview& form = Open({2});
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int Change;
  } cases[] = {
      {Qt::Key_I, Qt::ControlModifier, 10},
      {Qt::Key_O, Qt::ControlModifier, -10},
      {Qt::Key_Plus, Qt::ControlModifier, 10},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 10},
      {Qt::Key_Equal, Qt::ControlModifier, 10},
      {Qt::Key_Minus, Qt::ControlModifier, -10},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, -10},
      {Qt::Key_Plus, Qt::NoModifier, 0},
  };
  for (const auto& c : cases) {
    form.ApplyZoomRate(100);
    QTest::keyClick(form.PreviewBox(), c.Key, c.Mods);
    EXPECT_EQ(form.PreviewBox()->ZoomRate(), 100 + c.Change) << c.Key << " " << c.Mods;
  }
  EXPECT_EQ(form.Action("CmdZoomIn")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_EQ(form.Action("CmdZoomOut")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

// After Ctrl+G, a number and Enter the page has the keys again: Ctrl+A fits the
// page. Clicked into, the page box keeps the focus, its text selected.
TEST_F(FrmPreviewTest, EnterAfterCtrlGGivesThePageItsKeysBack) {
  TForm_Preview& form = Open({3});
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(form.PreviewBox(), Qt::Key_G, Qt::ControlModifier);
  ASSERT_TRUE(form.EditPage()->hasFocus());
  QTest::keyClicks(form.EditPage(), "2");
  QTest::keyClick(form.EditPage(), Qt::Key_Return);
  EXPECT_EQ(form.CurrentPage(), 2);
  EXPECT_TRUE(form.PreviewBox()->hasFocus());
  QTest::keyClick(form.PreviewBox(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form.PreviewBox()->ZoomType(), ztFitBoth);

  form.EditPage()->setFocus(Qt::MouseFocusReason);
  form.EditPage()->setText("3");
  QTest::keyClick(form.EditPage(), Qt::Key_Return);
  EXPECT_EQ(form.CurrentPage(), 3);
  EXPECT_TRUE(form.EditPage()->hasFocus());
  EXPECT_EQ(form.EditPage()->selectedText(), "3");
}

// The file jump shows the file's first lines, wherever the page was scrolled.
TEST_F(FrmPreviewTest, TheFileJumpScrollsToTheFilesFirstLines) {
  TForm_Preview& form = Open({2, 1});
  form.ApplyZoomRate(300);
  QScrollBar* bar = form.PreviewBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  form.GoToFile(1);
  EXPECT_EQ(form.CurrentPage(), 3);
  // The file's first row, at the body's top, lies in sight.
  TPrintDocument& doc = *form.Document();
  const QSize page = form.PreviewBox()->GetPageSize();
  const double scale = static_cast<double>(page.height()) / form.PreviewBox()->Metrics().PhysicalHeight;
  const int top = qRound(doc.BodyTop() * scale);
  EXPECT_LE(bar->value(), top);
  EXPECT_GE(bar->value() + form.PreviewBox()->viewport()->height(), top + qRound(doc.LinePitch() * scale));
}

// Under a page limit, the file list names no page beyond the pages shown.
TEST_F(FrmPreviewTest, TheFileListStopsAtThePageLimit) {
  const struct {
    int Limit;
    QString Last;
  } cases[] = {{0, "4-7"}, {5, "4-5"}, {4, "4"}, {7, "4-7"}, {10, "4-7"}};
  for (const auto& c : cases) {
    auto doc = Document({3, 4});
    doc->PageLimit = c.Limit;
    doc->PageCount();
    TForm_FileList list(nullptr);
    list.LoadFiles(doc.get());
    auto* rows = list.findChild<QTreeWidget*>("LstFiles");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->topLevelItemCount(), 2) << c.Limit;
    EXPECT_EQ(rows->topLevelItem(0)->text(1), "1-3") << c.Limit;
    EXPECT_EQ(rows->topLevelItem(1)->text(1), c.Last) << c.Limit;
  }
}

namespace {

// Lets the window wait for input until the document is laid out; false when it is
// not after many rounds.
bool WaitForTheLayout(TForm_Preview& form) {
  for (int round = 0; round < 10000; ++round) {
    if (!form.Document() || form.Document()->LaidOut()) return form.Document() != nullptr;
    QCoreApplication::processEvents();
  }
  return false;
}

// The first page shows before the files after it are laid out; the count beside the
// page box says it is still growing, and is complete once the window has waited.
TEST_F(FrmPreviewTest, TheFirstPageShowsWhileTheRestIsCounted) {
  FForm = std::make_unique<TForm_Preview>();
  FForm->resize(500, 400);
  FForm->SetDocument(Document(std::vector<int>(30, 1)));
  TForm_Preview& form = *FForm;
  ASSERT_FALSE(form.Document()->LaidOut());
  EXPECT_EQ(form.CurrentPage(), 1);
  EXPECT_FALSE(form.PreviewBox()->Page().isNull());
  EXPECT_GE(form.PagesShown(), 1);
  EXPECT_LT(form.PagesShown(), 30);
  EXPECT_EQ(form.LblTotalPages()->text(), Format(Str::PreviewPagesCounting(), {form.PagesShown()}));
  const QByteArray first = form.PreviewBox()->PageData();

  ASSERT_TRUE(WaitForTheLayout(form));
  EXPECT_EQ(form.PagesShown(), 30);
  EXPECT_EQ(form.LblTotalPages()->text(), "30");
  EXPECT_EQ(form.ScrollPage()->Max(), 30);
  EXPECT_EQ(form.CurrentPage(), 1);
  EXPECT_EQ(form.PreviewBox()->PageData(), first);
}

// What needs pages not laid out yet lays out the rest at once: the last page, a page
// typed, the page after the last one counted, the file jump's list of every file.
TEST_F(FrmPreviewTest, GoingPastThePagesCountedLaysOutTheRest) {
  const struct {
    const char* Name;
    std::function<void(TForm_Preview&)> Act;
    int Page;
  } cases[] = {
      {"last page", [this](TForm_Preview&) { Trigger("CmdPageLast"); }, 30},
      {"typed", [this](TForm_Preview&) { TypePage("25"); }, 25},
      {"next", [](TForm_Preview& f) { f.GoToPage(f.PagesShown() + 1); }, 0},
      {"Ctrl+End",
       [](TForm_Preview& f) { QTest::keyClick(f.PreviewBox(), Qt::Key_End, Qt::ControlModifier); }, 30},
      {"file jump",
       [](TForm_Preview& f) {
         int rows = 0;
         OnDialog<TForm_FileList>([&](TForm_FileList& d) {
           rows = d.findChild<QTreeWidget*>("LstFiles")->topLevelItemCount();
           d.SelectIndex(27);
           d.accept();
         });
         f.Action("CmdChooseFile")->trigger();
         EXPECT_EQ(rows, 30);
       },
       28},
  };
  for (const auto& c : cases) {
    FForm = std::make_unique<TForm_Preview>();
    FForm->resize(500, 400);
    FForm->SetDocument(Document(std::vector<int>(30, 1)));
    TForm_Preview& form = *FForm;
    ASSERT_FALSE(form.Document()->LaidOut()) << c.Name;
    const int page = c.Page > 0 ? c.Page : form.PagesShown() + 1;
    c.Act(form);
    EXPECT_TRUE(form.Document()->LaidOut()) << c.Name;
    EXPECT_EQ(form.CurrentPage(), page) << c.Name;
    EXPECT_EQ(form.LblTotalPages()->text(), "30") << c.Name;
    EXPECT_EQ(form.ScrollPage()->Max(), 30) << c.Name;
  }
}

// The command given for a laid-out document runs once, when every file has been
// laid out: at once for a short document, after the wait for a longer one.
TEST_F(FrmPreviewTest, TheLaidOutCommandRunsOnceTheDocumentIsLaidOut) {
  for (const int files : {1, 30}) {
    int told = 0;
    int pages = 0;
    ShowPreview(Document(std::vector<int>(static_cast<std::size_t>(files), 1)), {}, [&](TPrintDocument& doc) {
      ++told;
      pages = doc.PagesLaidOut();
    });
    TForm_Preview& form = *Form_Preview();
    EXPECT_EQ(told, files == 1 ? 1 : 0) << files;
    ASSERT_TRUE(WaitForTheLayout(form)) << files;
    for (int round = 0; round < 10; ++round)
      QCoreApplication::processEvents();
    EXPECT_EQ(told, 1) << files;
    EXPECT_EQ(pages, files) << files;
  }
  FreePreview();
}

} // namespace
