// The peer of the hover bench: a plain Qt program with one window "Form1"
// of 200 x 100 whose child at (10, 10), 40 x 30, paints itself blue, and
// green while the pointer is over it (enterEvent and leaveEvent).
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Spot : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), over_ ? QColor(0, 255, 0) : QColor(0, 0, 255)); }
  void enterEvent(QEnterEvent*) override {
    over_ = true;
    repaint();
  }
  void leaveEvent(QEvent*) override {
    over_ = false;
    repaint();
  }

 private:
  bool over_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget form;
  form.setWindowTitle("Form1");
  form.setFixedSize(200, 100);
  form.move(0, 0);
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, QColor(236, 233, 216));
  form.setPalette(pal);
  Spot spot(&form);
  spot.setGeometry(10, 10, 40, 30);
  form.show();
  return app.exec();
}
