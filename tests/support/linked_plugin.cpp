/*
 * Gives tests direct access to the linked-in plug-in's instances and noise counters, without
 * loading a module.
 */
#include "linked_plugin.h"

#include "dsp/guard_noise.h"
#include "formats/vst2/plugin_factory.h"

namespace mellix::test {

using vst2::AudioEffect;
using vst2::createEffectInstance;
using vst2::Mellix;

AEffect* VSTCALLBACK linkedEntry(audioMasterCallback audioMaster) {
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect != nullptr ? effect->getAeffect() : nullptr;
}

Mellix& mellixOf(AEffect* effect) {
    // Casting to a reference throws std::bad_cast if the effect is of another class, rather than
    // yielding null.
    return dynamic_cast<Mellix&>(*AudioEffect::fromAeffect(effect));
}

void resetNoiseCounters() {
    // Both paths restart from the same left and right values.
    for (dsp::NoiseCounterPair* pair : {&dsp::floatPathCounters(), &dsp::doublePathCounters()}) {
        pair->left.store(dsp::kLeftCounterStart);
        pair->right.store(dsp::kRightCounterStart);
    }
}

} // namespace mellix::test
