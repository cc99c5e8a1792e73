/*
 * Turns column weights into pixel widths. weightUnit divides the grid width, less 30 pixels, by
 * the sum of the positive weights, and each column gets its weight times that unit. The overload
 * with least widths first applies that rule. It then raises every column below its least width and
 * takes the room back from the columns above theirs, shared by what each can spare.
 */
#include "grid/ColumnFitting.h"

#include <algorithm>

namespace grid {

int weightUnit(const std::vector<int>& weights, int gridWidth) {
    long long sum = 0;
    for (int w : weights) sum += std::max(w, 0);
    if (sum <= 0) return 0;
    // 30 pixels are held back before dividing, so a grid 30 pixels wide or narrower yields unit 0
    // and all widths 0. Example: width 430 and weights 1,2,1 give room 400, sum 4, unit 100.
    const long long room = static_cast<long long>(gridWidth) - 30;
    if (room <= 0) return 0;
    return static_cast<int>(room / sum);  // truncates toward zero
}

std::vector<int> fitColumnWidths(const std::vector<int>& weights, int gridWidth) {
    const int unit = weightUnit(weights, gridWidth);
    std::vector<int> widths;
    widths.reserve(weights.size());
    for (int w : weights) widths.push_back(std::max(w, 0) * unit);
    return widths;
}

std::vector<int> fitColumnWidths(const std::vector<int>& weights, int gridWidth, const std::vector<int>& leastWidths) {
    std::vector<int> widths = fitColumnWidths(weights, gridWidth);
    std::vector<int> spare(widths.size(), 0);
    long long deficit = 0;
    long long spareTotal = 0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        // A least width that is missing from the end of the list, or negative, counts as 0, so
        // that column can only give room.
        const int least = k < leastWidths.size() ? std::max(leastWidths[k], 0) : 0;
        if (widths[k] < least) {
            deficit += least - widths[k];
            widths[k] = least;
        } else {
            spare[k] = widths[k] - least;
            spareTotal += spare[k];
        }
    }
    // Only what the other columns can spare is taken; any deficit beyond that stays as extra total
    // width.
    const long long take = std::min(deficit, spareTotal);
    if (take <= 0) return widths;
    long long taken = 0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        // Shares round down, and the wrap-around loop below takes the remainder. Example: widths
        // 100,200,100 with least widths 150,0,0 give deficit 50, spare 0,200,100 and shares
        // 0,33,16, so one more pixel comes from the second column, ending at 150,166,84.
        const long long share = spare[k] * take / spareTotal;
        widths[k] -= static_cast<int>(share);
        spare[k] -= static_cast<int>(share);
        taken += share;
    }
    // What the rounding left over, a pixel each from the columns that still have some to spare.
    for (std::size_t k = 0; taken < take; k = (k + 1) % widths.size()) {
        if (spare[k] <= 0) continue;
        --widths[k];
        --spare[k];
        ++taken;
    }
    return widths;
}

}  // namespace grid
