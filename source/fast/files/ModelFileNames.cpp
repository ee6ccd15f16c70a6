/*
 * Builds model file names from the block, the valve set and the effective rate, and lists which
 * files a block tries. For block 2, valve set 0, at 88200 Hz, the candidates are
 * "ravlinpre_eh_b2_pca.dat.88200" and then "ravlinpre_eh_b2_pca.dat". Block 3 yields only its rate
 * file, and block 4 only "ravlinpre_eh_b4_std.dat".
 */
#include "fast/files/ModelFileNames.h"

namespace ravlin {
// Every value other than 1 gives "eh".
const char* valveSetFileTag(int valveSet) { return valveSet == 1 ? "rsd" : "eh"; }

std::string plainModelFileName(int block, int valveSet)
{
    return std::string("ravlinpre_") + valveSetFileTag(valveSet) + "_b" + std::to_string(block)
           + (block == 4 ? "_std.dat" : "_pca.dat");
}

std::string rateModelFileName(int block, int valveSet, long effectiveRate)
{
    return plainModelFileName(block, valveSet) + "." + std::to_string(effectiveRate);
}

bool hasRateFiles(int block) { return block >= 1 && block <= 3; }

bool hasPlainFile(int block) { return block != 3; }

std::vector<std::string> modelFileCandidates(int block, int valveSet, long effectiveRate)
{
    std::vector<std::string> names;
    if (hasRateFiles(block))
        names.push_back(rateModelFileName(block, valveSet, effectiveRate));
    if (hasPlainFile(block))
        names.push_back(plainModelFileName(block, valveSet));
    return names;
}

std::string modelFileName(int block, int valveSet, long effectiveRate)
{
    // The list is never empty: block 3 gets its rate file and every other block its plain file, so
    // back() always has an element.
    return modelFileCandidates(block, valveSet, effectiveRate).back();
}
} // namespace ravlin
