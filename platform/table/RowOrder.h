#pragma once
#include <cstddef>
#include <vector>

namespace orv {

// Puts a table's rows in a new order, moving each row once: order[i] is the row (counted from
// 0) that goes to place i. The cycles of the order are followed with one row held aside:
// hold(i) sets row i aside, move(from, to) moves row from into place to, and put(to) puts the
// row held aside into place to.
template <typename Hold, typename Move, typename Put>
void ApplyRowOrder(const std::vector<int>& order, Hold hold, Move move, Put put) {
    const int count = static_cast<int>(order.size());
    std::vector<bool> placed(order.size());
    for (int start = 0; start < count; ++start) {
        if (placed[static_cast<std::size_t>(start)] || order[static_cast<std::size_t>(start)] == start) continue;
        hold(start);
        int to = start;
        for (;;) {
            placed[static_cast<std::size_t>(to)] = true;
            const int from = order[static_cast<std::size_t>(to)];
            if (from == start) {
                put(to);
                break;
            }
            move(from, to);
            to = from;
        }
    }
}

}  // namespace orv
