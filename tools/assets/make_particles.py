#!/usr/bin/env python3
"""Writes the particle effects as XML property lists with the usual particle-designer keys.

Every effect names a white texture beside it, tinted by its colours. The engine emits at
maxParticles / particleLifespan, so each effect states the rate it wants ("emissionRate",
written too for other tools) and maxParticles is derived from it: a burst then emits
rate x duration particles within its short duration.
"""
import os
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

ADDITIVE = (770, 1)  # GL_SRC_ALPHA, GL_ONE
ALPHA = (770, 771)   # GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA

BASE = dict(
    emitterType=0, maxParticles=20, emissionRate=100.0, duration=0.1,
    particleLifespan=0.5, particleLifespanVariance=0.1,
    angle=90.0, angleVariance=180.0, speed=150.0, speedVariance=40.0,
    gravityx=0.0, gravityy=0.0, radialAcceleration=0.0, radialAccelVariance=0.0,
    tangentialAcceleration=0.0, tangentialAccelVariance=0.0,
    sourcePositionx=0.0, sourcePositiony=0.0, sourcePositionVariancex=0.0, sourcePositionVariancey=0.0,
    startParticleSize=20.0, startParticleSizeVariance=4.0, finishParticleSize=4.0, finishParticleSizeVariance=0.0,
    startColor=(1, 1, 1, 1), startColorVariance=(0, 0, 0, 0),
    finishColor=(1, 1, 1, 0), finishColorVariance=(0, 0, 0, 0),
    rotationStart=0.0, rotationStartVariance=0.0, rotationEnd=0.0, rotationEndVariance=0.0,
    maxRadius=0.0, maxRadiusVariance=0.0, minRadius=0.0, minRadiusVariance=0.0,
    rotatePerSecond=0.0, rotatePerSecondVariance=0.0,
    blend=ADDITIVE, textureFileName="p_dot.png",
)

EFFECTS = {
    # a tile vanishing: a small bright burst of golden stars (alpha blended, so it shows on the light tile)
    "particle_1": dict(
        configName="tile_clear", maxParticles=14, emissionRate=280.0, duration=0.05,
        particleLifespan=0.45, particleLifespanVariance=0.12, speed=170.0, speedVariance=50.0,
        gravityy=-320.0, startParticleSize=22.0, startParticleSizeVariance=6.0, finishParticleSize=6.0,
        startColor=(1.0, 0.76, 0.16, 1.0), startColorVariance=(0.0, 0.1, 0.1, 0.0),
        finishColor=(1.0, 0.95, 0.7, 0.0), rotationStartVariance=180.0, rotationEnd=180.0, rotationEndVariance=90.0,
        blend=ALPHA, textureFileName="p_star.png"),
    # the end of a game: a large burst of confetti over the board
    "particle_2": dict(
        configName="game_over", maxParticles=140, emissionRate=1400.0, duration=0.1,
        particleLifespan=1.7, particleLifespanVariance=0.4, speed=460.0, speedVariance=180.0,
        gravityy=-520.0, sourcePositionVariancex=40.0, sourcePositionVariancey=40.0,
        startParticleSize=20.0, startParticleSizeVariance=6.0, finishParticleSize=16.0,
        startColor=(0.85, 0.6, 0.5, 1.0), startColorVariance=(0.15, 0.4, 0.5, 0.0),
        finishColor=(0.85, 0.6, 0.5, 0.0), finishColorVariance=(0.15, 0.4, 0.5, 0.0),
        rotationStartVariance=180.0, rotationEnd=360.0, rotationEndVariance=360.0,
        blend=ALPHA, textureFileName="p_confetti.png"),
    # a barrier breaking: leaves and twigs thrown up and falling
    "particle_3": dict(
        configName="barrier_break", maxParticles=22, emissionRate=440.0, duration=0.05,
        particleLifespan=0.8, particleLifespanVariance=0.2, speed=190.0, speedVariance=70.0,
        angleVariance=110.0, gravityy=-480.0, sourcePositionVariancex=18.0, sourcePositionVariancey=18.0,
        startParticleSize=22.0, startParticleSizeVariance=6.0, finishParticleSize=14.0,
        startColor=(0.36, 0.72, 0.32, 1.0), startColorVariance=(0.14, 0.14, 0.1, 0.0),
        finishColor=(0.45, 0.32, 0.58, 0.0), finishColorVariance=(0.1, 0.1, 0.1, 0.0),
        rotationStartVariance=180.0, rotationEnd=240.0, rotationEndVariance=180.0,
        blend=ALPHA, textureFileName="p_leaf.png"),
    # the purchase confirmation: golden stars bursting out around the item
    "particle_4": dict(
        configName="celebration", maxParticles=70, emissionRate=230.0, duration=0.3,
        particleLifespan=1.3, particleLifespanVariance=0.3, speed=320.0, speedVariance=110.0,
        gravityy=-160.0, startParticleSize=30.0, startParticleSizeVariance=10.0, finishParticleSize=6.0,
        startColor=(1.0, 0.86, 0.32, 1.0), startColorVariance=(0.0, 0.12, 0.3, 0.0),
        finishColor=(1.0, 0.6, 0.9, 0.0), finishColorVariance=(0.0, 0.2, 0.1, 0.0),
        rotationStartVariance=180.0, rotationEnd=270.0, rotationEndVariance=90.0,
        textureFileName="p_star.png"),
    # today's card of the sign-in dialog: an endless golden glitter (duration -1 runs until
    # removed), blended plainly so it shows over the white card; it keeps to the card's body,
    # clear of the caption strip ("Today!") above it
    "particle_5": dict(
        configName="sign_glitter", maxParticles=22, emissionRate=16.0, duration=-1.0,
        particleLifespan=1.4, particleLifespanVariance=0.4, angle=90.0, angleVariance=30.0,
        speed=16.0, speedVariance=8.0, gravityy=4.0,
        sourcePositionVariancex=62.0, sourcePositionVariancey=44.0,
        startParticleSize=26.0, startParticleSizeVariance=8.0, finishParticleSize=4.0,
        startColor=(1.0, 0.74, 0.12, 1.0), startColorVariance=(0.0, 0.08, 0.1, 0.0),
        finishColor=(1.0, 0.9, 0.4, 0.0), rotationEnd=90.0, rotationEndVariance=45.0,
        blend=ALPHA,
        textureFileName="p_sparkle.png"),
    # the touch trail of the gesture component: a warm glow that follows the fingertip, with sparks
    # shed around it (particles move with the effect node, so the glow stays on the finger)
    "TouchEffect": dict(
        folder="animation", configName="touch_trail", emissionRate=80.0, duration=-1.0,
        particleLifespan=0.45, particleLifespanVariance=0.12, angle=90.0, angleVariance=180.0,
        speed=75.0, speedVariance=30.0, sourcePositionVariancex=4.0, sourcePositionVariancey=4.0,
        startParticleSize=26.0, startParticleSizeVariance=8.0, finishParticleSize=4.0,
        finishParticleSizeVariance=2.0,
        startColor=(1.0, 0.66, 0.12, 0.95), startColorVariance=(0.0, 0.1, 0.1, 0.05),
        finishColor=(0.93, 0.3, 0.55, 0.0), finishColorVariance=(0.05, 0.1, 0.1, 0.0),
        blend=ALPHA, textureFileName="particle/p_dot.png"),
}


def entry(key, value):
    if isinstance(value, bool):
        return f"\t<key>{key}</key>\n\t<{'true' if value else 'false'}/>\n"
    if isinstance(value, int):
        return f"\t<key>{key}</key>\n\t<integer>{value}</integer>\n"
    if isinstance(value, float):
        return f"\t<key>{key}</key>\n\t<real>{value:g}</real>\n"
    return f"\t<key>{key}</key>\n\t<string>{escape(value)}</string>\n"


def plist(params):
    d = dict(BASE)
    d.update(params)
    d["maxParticles"] = max(1, round(d["emissionRate"] * d["particleLifespan"]))
    flat = {}
    for k, v in d.items():
        if k in ("startColor", "startColorVariance", "finishColor", "finishColorVariance"):
            for name, c in zip(("Red", "Green", "Blue", "Alpha"), v):
                flat[k + name] = float(c)
        elif k == "blend":
            flat["blendFuncSource"], flat["blendFuncDestination"] = v
        else:
            flat[k] = v
    body = "".join(entry(k, flat[k]) for k in sorted(flat))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n' + body + '</dict>\n</plist>\n')


def main():
    for name, params in EFFECTS.items():
        params = dict(params)
        # Effects live under res/particle/ unless they name their own folder; a texture outside
        # the effect's folder is named by its path under res/.
        folder = params.pop("folder", "particle")
        os.makedirs(os.path.join(ROOT, "res", folder), exist_ok=True)
        with open(os.path.join(ROOT, "res", folder, name + ".plist"), "w") as f:
            f.write(plist(params))
        print(f"  res/{folder}/{name}.plist ({params['configName']})")


if __name__ == "__main__":
    main()
