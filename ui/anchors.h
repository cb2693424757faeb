#pragma once

class QWidget;

// How a control follows its parent when the parent grows beyond its smallest size: each edge moves
// by its share of the parent's growth, 0 keeping its place and 1 keeping its distance to the
// parent's far edge. Two neighbours whose shared edge both follow by a half split the growth.
struct Anchors
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Grows in both directions with its parent.
inline constexpr Anchors kGrowsWithParent{.right = 1, .bottom = 1};
// Keeps its size and its distance to the parent's bottom edge.
inline constexpr Anchors kFollowsBottom{.top = 1, .bottom = 1};

// Records that `widget`, now at its place for the smallest size of its window, follows its parent
// as `anchors` say. Once per widget.
void anchor(QWidget& widget, Anchors anchors);

// Places every anchored control under `window` for the window's size: the window's growth beyond
// its minimum size passes down from parent to child. A parent without anchors of its own passes on
// the growth of its own parent, as a tab control's page grows with the tab control.
void follow_anchors(QWidget& window);
