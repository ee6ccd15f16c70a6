// Channel chain: silence while not configured, hand-over between blocks, isolation of loads,
// finite output at every oversampling factor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChainTestSupport.h"

using namespace ravlin;
using namespace ravlin::synthetic;

TEST(ChannelChain, SilentUntilEveryBlockHasAPosition)
{
    // A default chain is inactive and must return exactly 0 from both the plain path and the
    // 16-times path.
    auto chain = std::make_unique<ChannelChain>();
    EXPECT_FALSE(chain->active());
    for (int n = 0; n < 100; ++n)
    {
        ASSERT_EQ(chain->processSample(0.5), 0.0);
        ASSERT_EQ(chain->processOversampled<16>(0.5), 0.0);
    }
    // Loaded but not selected: still silent.
    PcaShape gain;
    // Seventeen positions of one network each, loaded into block 1 only.
    gain.networksPerPosition.assign(17, 1);
    ASSERT_TRUE(chain->loadModelFile(1, writeTempFile(pcaBytes(gain), "silent_b1.pca").c_str()).ok);
    chain->selectPosition(1, 3);
    // Block 1 has a position, but blocks 2 to 4 have no model, so the chain stays inactive and
    // silent.
    EXPECT_FALSE(chain->active());
    EXPECT_EQ(chain->processSample(0.5), 0.0);
    // Blocks are numbered 1 to 4, so index 5 is refused.
    EXPECT_FALSE(chain->loadModelFile(5, "whatever").ok);
}

TEST(ChannelChain, BlocksHandOverTheirOutputs)
{
    auto chain = std::make_unique<ChannelChain>();
    ASSERT_TRUE(loadSyntheticChain(*chain, 8, "handover"));
    ASSERT_TRUE(chain->active());
    for (int n = 0; n < 200; ++n)
    {
        const double in = 0.2 * std::sin(0.05 * n);
        const double out = chain->processSample(in);
        // Within one processSample call, block 1 gets the input, each later block's u[0] is the
        // previous block's y[0], and the chain returns block 4's y[0].
        ASSERT_EQ(chain->block1().u[0], in);
        ASSERT_EQ(chain->block2().u[0], chain->block1().y[0]);
        ASSERT_EQ(chain->block3().u[0], chain->block2().y[0]);
        ASSERT_EQ(chain->block4().u[0], chain->block3().y[0]);
        ASSERT_EQ(out, chain->block4().y[0]);
        ASSERT_TRUE(std::isfinite(out));
    }
}

TEST(ChannelChain, LoadingOneBlockLeavesTheOthersAlone)
{
    auto chain = std::make_unique<ChannelChain>();
    ASSERT_TRUE(loadSyntheticChain(*chain, 8, "isolate"));
    // Fifty samples move the state away from its reset values before the models and x are
    // recorded.
    for (int n = 0; n < 50; ++n)
        chain->processSample(0.1);
    const auto* model1 = chain->block1().loadedModel();
    const auto* model3 = chain->block3().loadedModel();
    const auto* model4 = chain->block4().loadedModel();
    const Eigen::VectorXd x1 = chain->block1().x, x3 = chain->block3().x, x4 = chain->block4().x;
    PcaShape gain;
    // Two networks per position over 17 positions give the reloaded block 2 34 networks.
    gain.networksPerPosition.assign(17, 2);
    ASSERT_TRUE(chain->loadModelFile(2, writeTempFile(pcaBytes(gain), "isolate_again.pca").c_str()).ok);
    EXPECT_EQ(chain->block2().loadedModel()->networks().size(), 34u);
    // The other blocks keep their model objects and their running x.
    EXPECT_EQ(chain->block1().loadedModel(), model1);
    EXPECT_EQ(chain->block3().loadedModel(), model3);
    EXPECT_EQ(chain->block4().loadedModel(), model4);
    EXPECT_EQ(Eigen::VectorXd(chain->block1().x), x1);
    EXPECT_EQ(Eigen::VectorXd(chain->block3().x), x3);
    EXPECT_EQ(Eigen::VectorXd(chain->block4().x), x4);
    EXPECT_FALSE(chain->active()); // block 2 waits for its selection
    // Selecting position 8 of block 2 alone makes the chain active again.
    chain->selectPosition(2, 8);
    EXPECT_TRUE(chain->active());
}

TEST(ChannelChain, FailedLoadKeepsTheChainRunningUnchanged)
{
    auto a = std::make_unique<ChannelChain>();
    auto b = std::make_unique<ChannelChain>();
    ASSERT_TRUE(loadSyntheticChain(*a, 8, "same_a"));
    ASSERT_TRUE(loadSyntheticChain(*b, 8, "same_b"));
    // Half of a good pca file is refused for block 3.
    auto bytes = pcaBytes({});
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(b->loadModelFile(3, writeTempFile(bytes, "half_b3.pca").c_str()).ok);
    EXPECT_TRUE(b->active());
    for (int n = 0; n < 500; ++n)
    {
        const double in = 0.3 * std::sin(0.01 * n);
        // Both chains were loaded the same way, so after b's failed load their outputs must stay
        // bit for bit the same for 500 samples.
        ASSERT_EQ(a->processSample(in), b->processSample(in));
    }
}

// The processor checks every file of a valve set before it replaces any block, so the check must
// accept exactly what a load accepts and must not touch the chain.
TEST(ChannelChain, CheckAgreesWithLoadAndChangesNothing)
{
    auto reference = std::make_unique<ChannelChain>();
    auto checked = std::make_unique<ChannelChain>();
    ASSERT_TRUE(loadSyntheticChain(*reference, 8, "check_ref"));
    ASSERT_TRUE(loadSyntheticChain(*checked, 8, "check_chk"));

    const auto good = pcaBytes({});
    // The cases are good files for blocks 1 and 4, each kind of file offered to the wrong block, a
    // missing path and an empty file; the loop below adds cuts of 1 and 40 bytes, a third of the
    // file, and one byte short of it.
    std::vector<std::pair<int, std::string>> cases = {
        {1, writeTempFile(good, "check_good.pca")},         {4, writeTempFile(stdBytes({}), "check_good.std")},
        {1, writeTempFile(stdBytes({}), "check_kind.std")}, // a block-4 file offered to block 1
        {4, writeTempFile(good, "check_kind.pca")},         {2, "/nonexistent/ravlinpre_eh_b2_pca.dat"},
        {2, writeTempFile({}, "check_empty.pca")},
    };
    for (std::size_t cut : {std::size_t(1), std::size_t(40), good.size() / 3, good.size() - 1})
    {
        auto part = good;
        part.resize(cut);
        cases.push_back({1, writeTempFile(part, "check_cut" + std::to_string(cut) + ".pca")});
    }
    for (const auto& [block, path] : cases)
    {
        // The static check and a fresh chain's load of the same file must give the same verdict
        // and message, and ok must hold exactly when the message is empty.
        const LoadResult check = ChannelChain::checkModelFile(block, path.c_str());
        auto fresh = std::make_unique<ChannelChain>();
        const LoadResult load = fresh->loadModelFile(block, path.c_str());
        EXPECT_EQ(check.ok, load.ok) << path;
        EXPECT_EQ(check.message, load.message) << path;
        EXPECT_EQ(check.ok, check.message.empty()) << path;
    }
    EXPECT_TRUE(ChannelChain::checkModelFile(1, cases[0].second.c_str()).ok);
    EXPECT_FALSE(ChannelChain::checkModelFile(1, cases[2].second.c_str()).ok);
    // Block index 5 fails the check just as it fails a load.
    EXPECT_FALSE(ChannelChain::checkModelFile(5, cases[0].second.c_str()).ok);

    ASSERT_TRUE(checked->active());
    for (int n = 0; n < 500; ++n)
    {
        const double in = 0.3 * std::sin(0.013 * n);
        // After all the checks, checked must still match the reference chain bit for bit.
        ASSERT_EQ(reference->processSample(in), checked->processSample(in));
    }
}

TEST(ChannelChain, OversampledPathsStayFinite)
{
    auto chain = std::make_unique<ChannelChain>();
    ASSERT_TRUE(loadSyntheticChain(*chain, 8, "over"));
    // All four factors step the same chain on each sample, so they share block state; only the
    // 16-times output feeds the energy.
    double energy = 0.0;
    for (int n = 0; n < 2000; ++n)
    {
        const double in = 0.3 * std::sin(0.02 * n);
        const double y2 = chain->processOversampled<2>(in);
        const double y4 = chain->processOversampled<4>(in);
        const double y8 = chain->processOversampled<8>(in);
        const double y16 = chain->processOversampled<16>(in);
        ASSERT_TRUE(std::isfinite(y2) && std::isfinite(y4) && std::isfinite(y8) && std::isfinite(y16)) << n;
        energy += y16 * y16;
    }
    EXPECT_GT(energy, 0.0);
}

TEST(ChannelChain, NonFiniteOutputIsSilencedAndTheChainRecovers)
{
    auto chain = std::make_unique<ChannelChain>();
    ASSERT_TRUE(loadSyntheticChain(*chain, 8, "nan"));
    for (int n = 0; n < 20; ++n)
        chain->processSample(0.1);
    // A NaN written into block 4's x makes this sample non-finite.
    chain->block4().x[1] = std::nan("");
    // The non-finite sample comes out as 0, and x is restored to storedX, both in block 4 and in
    // block 1.
    EXPECT_EQ(chain->processSample(0.1), 0.0);
    EXPECT_EQ(Eigen::VectorXd(chain->block4().x), Eigen::VectorXd(chain->block4().storedX));
    EXPECT_EQ(Eigen::VectorXd(chain->block1().x), Eigen::VectorXd(chain->block1().storedX));
    // After the restore the chain gives finite output again, and block 4's statistics stay finite,
    // so the non-finite value did not enter their window.
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(std::isfinite(chain->processSample(0.1)));
    EXPECT_TRUE(std::isfinite(chain->block4().runningStatistics.mean()));
}
