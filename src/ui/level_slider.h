#pragma once
// A speech attribute's slider: a scroll bar over the positions 1..11 that shows the chip's level
// it stands for (the position less one, 0..10) as a number beside it, in its tooltip with the
// tag it sends ("音量：5（[v5]）") and as its accessible value, however the position changes
// (a drag, a key, a screen reader, the reset button's code with the bar's signals blocked).

#include <QPointer>
#include <QScrollBar>

class QLabel;

namespace ui {

class LevelSlider : public QScrollBar {
    Q_OBJECT
public:
    // caption: the attribute's name ("音量"); letter: its tag's letter ('v').
    LevelSlider(const QString& caption, char letter, QWidget* parent);

    // The number beside the bar; the slider keeps its text.
    void setLevelLabel(QLabel* label);
    // The level shown: that of the thumb's position while it is dragged, else of the value.
    int shownLevel() const;

    // The level of a position.
    static int levelOf(int position);

protected:
    void sliderChange(SliderChange change) override;

private:
    void showLevel(int position);

    QString m_caption;
    char m_letter;
    QPointer<QLabel> m_label;
    int m_shownPosition = -1;
};

// Makes the accessibility of every LevelSlider a slider whose value is the level; once is
// enough, more is harmless.
void installLevelSliderAccessibility();

} // namespace ui
