#pragma once

#include <QColor>
#include <QLabel>

namespace trevolan::viewer {

// An underlined text that acts as a link: one colour while the mouse is over it, another
// otherwise, and a pointing-hand cursor. Clicking it emits Clicked.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString& text, QColor normal, QColor hover, QWidget* parent = nullptr);

    QColor TextColor() const;

signals:
    void Clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetTextColor(const QColor& color);

    QColor normal_;
    QColor hover_;
};

}  // namespace trevolan::viewer
