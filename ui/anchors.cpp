/*
 * Stores a widget's geometry when it is anchored, and later computes its place from that stored
 * geometry and the growth of its parent. The growth starts at the window and is handed down by
 * recursion through the parents. As no placement starts from the current geometry, repeated
 * resizing adds up no rounding errors and the order in which the records are visited does not
 * matter.
 */
#include "ui/anchors.h"

#include <QObject>
#include <QRect>
#include <QWidget>
#include <QtMath>

namespace {

// Kept on an anchored widget as its child, so that it goes with the widget and a page built apart
// from the window carries its anchors along when it is added.
class AnchorRecord final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnchorRecord)

  public:
    AnchorRecord(QWidget& widget, Anchors anchors)
        : QObject(&widget), m_smallest(widget.geometry()), m_anchors(anchors)
    {}

    QRect geometry_for(QSize parent_growth) const
    {
        // Two edges with the same share and growth round alike, so neighbours neither part nor
        // overlap: half of 101 moves both by 51.
        const auto share = [](double part, int growth) { return qRound(part * growth); };
        return m_smallest.adjusted(share(m_anchors.left, parent_growth.width()),
                                   share(m_anchors.top, parent_growth.height()),
                                   share(m_anchors.right, parent_growth.width()),
                                   share(m_anchors.bottom, parent_growth.height()));
    }

    QSize growth_for(QSize parent_growth) const
    {
        // With left 0.5 and right 1, a parent 100 wider makes the widget 50 wider, and its
        // children see those 50.
        return geometry_for(parent_growth).size() - m_smallest.size();
    }

  private:
    const QRect m_smallest;
    const Anchors m_anchors;
};

const AnchorRecord* record_of(const QWidget& widget)
{
    // Direct children only, or the record of a control further inside would be taken for this
    // widget's.
    return widget.findChild<AnchorRecord*>(QString(), Qt::FindDirectChildrenOnly);
}

QSize growth_of(const QWidget& widget, const QWidget& window, QSize window_growth)
{
    if (&widget == &window || !widget.parentWidget())
        return window_growth;
    const QSize parent_growth = growth_of(*widget.parentWidget(), window, window_growth);
    const AnchorRecord* record = record_of(widget);
    return record ? record->growth_for(parent_growth) : parent_growth;
}

} // namespace

void anchor(QWidget& widget, Anchors anchors)
{
    // A second record would be placed by follow_anchors too, while record_of finds just one of
    // them.
    Q_ASSERT(!record_of(widget));
    new AnchorRecord(widget, anchors);
}

void follow_anchors(QWidget& window)
{
    // A window below its minimum size counts as not grown.
    const QSize growth = (window.size() - window.minimumSize()).expandedTo(QSize(0, 0));
    for (const AnchorRecord* record : window.findChildren<AnchorRecord*>()) {
        auto* widget = static_cast<QWidget*>(record->parent());
        widget->setGeometry(
            record->geometry_for(growth_of(*widget->parentWidget(), window, growth)));
    }
}

#include "anchors.moc"
