#pragma once

#include <QLabel>

namespace kepaprs {

// A line of the status bar that never pushes the others out: what does not fit ends in "…", and
// the whole text is its tooltip and what a screen reader reads.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_full;
};

} // namespace kepaprs
