#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

// A map from a socket-array index (0 to 32767) to a value, with the calls of std::map the
// server makes (operator[], find, count, erase, size). The entries lie in blocks by index,
// made as the indexes are first used and kept: finding, adding or dropping an entry touches
// one place, where a tree took a walk and an allocation, at every request of every
// connection. An entry stays where it is until erased, as in a map.
template <class T>
class IndexMap {
public:
    using value_type = std::pair<const std::int16_t, T>;
    using iterator = value_type*;  // null: end()
    using const_iterator = const value_type*;

    T& operator[](std::int16_t index) {
        std::optional<value_type>& cell = Cell(index);
        if (!cell) {
            cell.emplace(index, T{});
            ++size_;
        }
        return cell->second;
    }
    iterator find(std::int16_t index) {
        std::optional<value_type>* cell = Existing(index);
        return cell && *cell ? &**cell : nullptr;
    }
    const_iterator find(std::int16_t index) const { return const_cast<IndexMap*>(this)->find(index); }
    iterator end() { return nullptr; }
    const_iterator end() const { return nullptr; }
    std::size_t count(std::int16_t index) const { return find(index) ? 1 : 0; }
    std::size_t erase(std::int16_t index) {
        std::optional<value_type>* cell = Existing(index);
        if (!cell || !*cell) return 0;
        cell->reset();
        --size_;
        return 1;
    }
    void erase(iterator it) { erase(it->first); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    static constexpr std::size_t kBlock = 256;
    using Block = std::array<std::optional<value_type>, kBlock>;

    std::optional<value_type>* Existing(std::int16_t index) {
        const auto i = static_cast<std::size_t>(static_cast<std::uint16_t>(index));
        if (i / kBlock >= blocks_.size() || !blocks_[i / kBlock]) return nullptr;
        return &(*blocks_[i / kBlock])[i % kBlock];
    }
    std::optional<value_type>& Cell(std::int16_t index) {
        const auto i = static_cast<std::size_t>(static_cast<std::uint16_t>(index));
        if (i / kBlock >= blocks_.size()) blocks_.resize(i / kBlock + 1);
        std::unique_ptr<Block>& block = blocks_[i / kBlock];
        if (!block) block = std::make_unique<Block>();
        return (*block)[i % kBlock];
    }

    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace orv
