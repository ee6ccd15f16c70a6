#pragma once
// What a block loads from its model file: the parsed file, its networks in evaluation form with
// their vector layouts, and per position where its networks start and which output slots they fill.
// Built whole on the reconfiguring thread (load), never changed afterwards and replaced whole by
// the next successful load. The audio thread reads the selected position's networks and layouts
// through the pointers a selection hands the block's step; it never owns or frees any of it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "fast/files/ModelFileChecks.h"
#include "fast/files/ModelFileF.h"
#include "fast/files/PCAModelFileF.h"
#include "fast/network/NetworkBuilders.h"
#include "fast/network/NetworkLayout.h"
#include "fast/network/net_node_eigen.h"

namespace ravlin {

/// Reader: PCAModelFileF ("pca" files, blocks 1 to 3) or ModelFileF ("std" files, block 4).
template <class Reader>
class LoadedBlockModel
{
public:
    static constexpr bool pca = std::is_same_v<Reader, PCAModelFileF>;
    static_assert(pca || std::is_same_v<Reader, ModelFileF>, "a pca or a std model file");
    /// Output slots of every network: the four ports of blocks 1 to 3, the two of block 4.
    static constexpr unsigned slotCount = pca ? 4 : 2;
    using Position = std::remove_cv_t<std::remove_reference_t<decltype(Reader{}.sets[0].positions[0])>>;

    LoadedBlockModel(const LoadedBlockModel&) = delete;
    LoadedBlockModel& operator=(const LoadedBlockModel&) = delete;

    /// Reads, checks and builds the model in the file at `path`, whose operating-point entries are
    /// `entryLength` values long. Null with the reason in `why` when the file cannot be used.
    /// Throws std::bad_alloc.
    static std::unique_ptr<const LoadedBlockModel> load(const char* path, unsigned entryLength, std::string& why)
    {
        std::unique_ptr<LoadedBlockModel> fresh(new LoadedBlockModel);
        why = readChecked(fresh->reader, path, entryLength);
        if (!why.empty())
            return nullptr;
        fresh->index();
        if constexpr (pca)
            buildNetworks(fresh->reader, fresh->nets, fresh->slotFlags.data());
        else
            buildNetworks(fresh->reader, fresh->nets);
        fresh->layoutStore.build(fresh->nets, fresh->slotMaps(), !pca);
        return fresh;
    }

    /// Reads and checks the file at `path` as load() does, without building anything: the reason it
    /// cannot be used, or empty. Throws std::bad_alloc.
    static std::string check(const char* path, unsigned entryLength)
    {
        auto fresh = std::make_unique<Reader>();
        return readChecked(*fresh, path, entryLength);
    }

    /// The parsed file (set 0 is the one the block plays).
    const Reader& file() const noexcept { return reader; }
    std::uint32_t positionCount() const noexcept { return reader.sets[0].positionCount; }
    const Position& position(unsigned k) const noexcept { return reader.sets[0].positions[k]; }

    /// Every network of the file, position by position in file order, and their vector layouts in
    /// the same order.
    const std::vector<net_node_eigen>& networks() const noexcept { return nets; }
    const NetworkLayouts& layouts() const noexcept { return layoutStore; }

    /// Position k's networks start at this index of networks() and layouts().
    std::size_t firstNetwork(unsigned k) const noexcept { return first[k]; }
    /// Position k's output enable bytes, slotCount of them: 1 where its networks fill the slot.
    const std::uint8_t* outputEnabled(unsigned k) const noexcept { return slotFlags.data() + slotCount * k; }

private:
    LoadedBlockModel() = default;

    /// The reason the file at `path` cannot be used, or empty; trailing bytes after the last set
    /// are harmless and pass.
    static std::string readChecked(Reader& fresh, const char* path, unsigned entryLength)
    {
        if (fresh.openForReading(path) == nullptr)
            return fresh.lastError();
        const unsigned values = fresh.read();
        fresh.close();
        if (values == 0)
            return fresh.lastError().empty() ? std::string("no model data in the file") : fresh.lastError();
        return checkForBlock(fresh, entryLength);
    }

    /// Where each position's networks start, and each position's output enable bytes.
    void index()
    {
        const auto& positions = reader.sets[0].positions;
        first.resize(positions.size());
        slotFlags.assign(positions.size() * slotCount, 1);
        std::size_t next = 0;
        for (std::size_t k = 0; k < positions.size(); ++k)
        {
            first[k] = next;
            next += positions[k].networks.size();
            if constexpr (pca)
                for (unsigned q = 0; q < slotCount; ++q)
                    slotFlags[k * slotCount + q] = positions[k].outputFlags[q] == 1 ? 1 : 0;
        }
    }

    /// Per network, the slots its outputs fill: the enabled slots of its position in order
    /// ("pca"), or every slot ("std").
    std::vector<std::vector<std::uint8_t>> slotMaps() const
    {
        std::vector<std::vector<std::uint8_t>> maps;
        for (const auto& pos : reader.sets[0].positions)
            for (std::size_t n = 0; n < pos.networks.size(); ++n)
            {
                if constexpr (pca)
                    maps.push_back(bipolarSlotMap(pos.outputFlags.data(), slotCount));
                else
                    maps.push_back(unipolarSlotMap(slotCount));
            }
        return maps;
    }

    Reader reader;
    std::vector<net_node_eigen> nets;
    NetworkLayouts layoutStore;
    std::vector<std::size_t> first;
    std::vector<std::uint8_t> slotFlags;
};

} // namespace ravlin
