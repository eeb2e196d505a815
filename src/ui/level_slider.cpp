/*
 * Turns a scroll bar's position into the level it stands for and keeps label, tooltip and
 * accessible value in step. Drags, releases and value or range changes all end in showLevel, which
 * records the position shown. The accessible object reads its current value from that record, so a
 * screen reader reports the same number as the label. Its factory has to be installed before Qt
 * uses it for these sliders.
 */
#include "ui/level_slider.h"

#include "tools/attribute_tags.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace ui {

int LevelSlider::levelOf(int position)
{
    return position - tools::kSliderMin;
}

LevelSlider::LevelSlider(const QString& caption, char letter, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent), m_caption(caption), m_letter(letter)
{
    setRange(tools::kSliderMin, tools::kSliderMax);
    // While the thumb is dragged the value waits for the release; the number follows the thumb.
    connect(this, &QAbstractSlider::sliderMoved, this, &LevelSlider::showLevel);
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { showLevel(value()); });
    showLevel(value());
}

void LevelSlider::setLevelLabel(QLabel* label)
{
    m_label = label;
    // Forgetting the shown position gets showLevel past its early return, so a new label is filled
    // even though the value has not changed.
    m_shownPosition = -1;
    showLevel(value());
}

int LevelSlider::shownLevel() const
{
    return levelOf(m_shownPosition);
}

void LevelSlider::sliderChange(SliderChange change)
{
    QScrollBar::sliderChange(change);
    // Qt calls this virtual directly, not through a signal, so the number follows setValue even
    // while signals are blocked.
    if (change == SliderValueChange || change == SliderRangeChange)
        showLevel(isSliderDown() ? sliderPosition() : value());
}

void LevelSlider::showLevel(int position)
{
    if (position == m_shownPosition)
        return;
    m_shownPosition = position;
    const QString level = QString::number(levelOf(position));
    // The guarded pointer turns null if the label is destroyed first; the tooltip is still
    // updated.
    if (m_label)
        m_label->setText(level);
    setToolTip(
        tr("%1：%2（%3）").arg(m_caption, level, QString::fromLatin1(tools::sliderTag(m_letter, position))));
}

namespace {

// The slider's value is the chip's level, 0..10, not the bar's position.
class LevelSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit LevelSliderAccessible(LevelSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast adjusts the pointer to the value-interface base, which a bare void pointer to
        // this object would miss.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(slider()->shownLevel());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->shownLevel(); }
    // A screen reader's change is the user's: the bar's signals carry it to its handler.
    void setCurrentValue(const QVariant& value) override
    {
        // Level 5 becomes position 6; setValue clamps, so level 12 gives position 13 and ends at
        // 11.
        slider()->setValue(value.toInt() + tools::kSliderMin);
    }
    QVariant maximumValue() const override { return LevelSlider::levelOf(slider()->maximum()); }
    QVariant minimumValue() const override { return LevelSlider::levelOf(slider()->minimum()); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    LevelSlider* slider() const { return static_cast<LevelSlider*>(widget()); }
};

QAccessibleInterface* levelSliderFactory(const QString& key, QObject* object)
{
    // The exact class name must match before the downcast; null leaves other objects to other
    // factories.
    if (key == QLatin1String(LevelSlider::staticMetaObject.className()) && object && object->isWidgetType())
        return new LevelSliderAccessible(static_cast<LevelSlider*>(object));
    return nullptr;
}

} // namespace

void installLevelSliderAccessibility()
{
    // The static initialiser runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&levelSliderFactory);
        return true;
    }();
    (void)installed;
}

} // namespace ui
