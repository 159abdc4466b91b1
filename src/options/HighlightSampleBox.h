#pragma once
// A few lines of C in the body font, painted with the styles of a highlighting
// mode, so that the user sees what the keywords, comments and strings of a listing
// will look like before anything is printed.

#include "highlight/HighlightStyle.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

// One run of the sample: text of one kind in one font and colour, its baseline
// starting at Origin.
struct THighlightSampleRun {
  QString Text;
  THighlightKind Kind = hkPlain;
  QFont Font;
  QColor Color;
  QPointF Origin;
};

class THighlightSampleBox : public QWidget {
  Q_OBJECT
public:
  explicit THighlightSampleBox(QWidget* parent = nullptr);

  THighlightMode Mode() const { return FMode; }
  void SetMode(THighlightMode mode);
  // The body font at the screen's resolution; japanese picks the sample whose
  // comment is Japanese.
  void SetBodyFont(const QFont& font, bool japanese);
  QFont BodyFont() const { return FFont; }

  // The runs as they are painted now, line by line.
  std::vector<THighlightSampleRun> Runs() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  THighlightMode FMode = hmOff;
  QFont FFont;
  bool FJapanese = true;
};
