#!/usr/bin/env python3
"""Sound recipes of the game: every music loop and effect is synthesised here.

Writes one mono 16-bit WAV per sound into the folder given as the first argument
(python3 standard library only). tools/make-assets.sh then adds room reverb to the
music with sox and encodes everything as OGG Vorbis.

Music loops are rendered into a ring buffer of exactly one cycle, so the tails of the
last notes wrap round onto the first beats and the loop has no seam.
"""
import array
import math
import os
import random
import sys
import wave

RATE = 44100
TAU = 2 * math.pi
NOTE_BASE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def hz(name):
    """'A4' -> 440.0; accidentals 'b' and '#' follow the letter ('Bb4', 'F#5')."""
    letter, rest = name[0], name[1:]
    semis = NOTE_BASE[letter]
    while rest and rest[0] in "b#":
        semis += -1 if rest[0] == "b" else 1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


class Buffer:
    """A mono mix buffer; with ring=True writes past the end wrap round to the start."""

    def __init__(self, seconds, ring=False):
        self.n = int(round(seconds * RATE))
        self.data = array.array("d", bytes(8 * self.n))
        self.ring = ring

    def add(self, start, samples, gain=1.0):
        i0 = int(round(start * RATE))
        d, n = self.data, self.n
        for k, v in enumerate(samples):
            i = i0 + k
            if self.ring:
                i %= n
            elif i >= n:
                break
            d[i] += v * gain


def additive(freq, dur, partials, attack=0.005, release=0.05, vibrato=0.0, tail=0.0):
    """Sum of sine partials (ratio, amplitude, decay per second) under a soft envelope."""
    total = dur + tail
    n = int(total * RATE)
    out = [0.0] * n
    rel_start = dur
    for ratio, amp, decay in partials:
        f = freq * ratio
        if f > RATE * 0.45:
            continue
        w = TAU * f / RATE
        ph = 0.0
        g = math.exp(-decay / RATE)
        a = amp
        for i in range(n):
            if vibrato:
                ph += w * (1 + vibrato * math.sin(TAU * 5.2 * i / RATE))
            else:
                ph += w
            out[i] += a * math.sin(ph)
            a *= g
    for i in range(n):
        t = i / RATE
        e = min(1.0, t / attack) if attack > 0 else 1.0
        if t > rel_start:
            e *= max(0.0, 1 - (t - rel_start) / max(release, 1e-6))
        out[i] *= e
    return out


def pluck(freq, dur, bright=0.5, seed=1):
    """Karplus-Strong string: a warm plucked tone."""
    rnd = random.Random(seed)
    p = max(2, int(RATE / freq))
    line = [rnd.uniform(-1, 1) for _ in range(p)]
    # soften the excitation so the attack is round, not scratchy
    for _ in range(2):
        line = [(line[i] + line[i - 1]) * 0.5 for i in range(p)]
    n = int(dur * RATE)
    out = [0.0] * n
    k = 0
    s = 0.5 + 0.49 * bright
    for i in range(n):
        a = line[k]
        b = line[(k + 1) % p]
        line[k] = (s * a + (1 - s) * b) * 0.996
        out[i] = a
        k = (k + 1) % p
    fade = int(0.03 * RATE)
    for i in range(max(0, n - fade), n):
        out[i] *= (n - i) / fade
    return out


def sweep(f0, f1, dur, decay, shape=1.0):
    """A sine whose pitch glides from f0 to f1 (exponentially) while it dies away."""
    n = int(dur * RATE)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / n
        f = f0 * (f1 / f0) ** (t ** shape)
        ph += TAU * f / RATE
        out[i] = math.sin(ph) * math.exp(-decay * i / RATE) * min(1.0, i / (0.002 * RATE))
    return out


def noise(dur, decay, seed=3, hp=True):
    rnd = random.Random(seed)
    n = int(dur * RATE)
    out = [0.0] * n
    prev = 0.0
    for i in range(n):
        v = rnd.uniform(-1, 1)
        out[i] = (v - prev if hp else v) * math.exp(-decay * i / RATE)
        prev = v
    return out


# Instrument voices ---------------------------------------------------------------
def bell(f, dur, tail=1.2):
    return additive(f, dur, [(1, 1.0, 2.2), (2.0, 0.45, 4.0), (3.0, 0.2, 6.0), (4.16, 0.12, 9.0), (5.43, 0.05, 12.0)],
                    attack=0.004, release=tail, tail=tail)


def marimba(f, dur):
    return additive(f, dur, [(1, 1.0, 5.0), (3.98, 0.22, 18.0), (9.9, 0.04, 40.0)], attack=0.003, release=0.25, tail=0.25)


def pad(f, dur):
    return additive(f, dur, [(1, 1.0, 0.15), (2, 0.28, 0.3), (3, 0.1, 0.5), (1.003, 0.6, 0.15)],
                    attack=0.45, release=0.9, tail=0.9)


def flute(f, dur):
    return additive(f, dur, [(1, 1.0, 0.3), (2, 0.18, 0.6), (3, 0.05, 0.9)], attack=0.06, release=0.25,
                    vibrato=0.004, tail=0.25)


def bass(f, dur):
    return additive(f, dur, [(1, 1.0, 1.5), (2, 0.25, 3.0)], attack=0.01, release=0.12, tail=0.12)


def kick():
    return sweep(130, 45, 0.22, 18, 0.5)


def shaker(seed):
    return noise(0.07, 70, seed)


# Music ----------------------------------------------------------------------------
TRIADS = {
    "C": ("C", "E", "G"), "G": ("G", "B", "D"), "Am": ("A", "C", "E"), "Em": ("E", "G", "B"),
    "F": ("F", "A", "C"), "Dm": ("D", "F", "A"), "Bb": ("Bb", "D", "F"), "Gm": ("G", "Bb", "D"),
}


def chord_notes(name, octave):
    """Close voicing starting on the root in the given octave."""
    out = []
    prev = -1
    for letter in TRIADS[name]:
        o = octave
        while hz(f"{letter}{o}") <= prev:
            o += 1
        prev = hz(f"{letter}{o}")
        out.append(prev)
    return out


def render_music(bpm, chords, melody, style):
    beat = 60.0 / bpm
    bars = len(chords)
    buf = Buffer(bars * 4 * beat, ring=True)
    for b, ch in enumerate(chords):
        t0 = b * 4 * beat
        root, third, fifth = chord_notes(ch, 3)
        # pad: the chord held for the bar
        for f in (root, third, fifth):
            buf.add(t0, pad(f, 4 * beat - 0.2), 0.055)
        # bass on beats 1 and 3
        low = root / 2
        buf.add(t0, bass(low, 1.6 * beat), 0.30)
        buf.add(t0 + 2 * beat, bass(low if b % 2 == 0 else low * 1.5, 1.6 * beat), 0.24)
        hi = chord_notes(ch, 4)
        pattern = [hi[0], hi[1], hi[2], hi[0] * 2, hi[2], hi[1], hi[2], hi[1]]
        if style == "home":
            for k, f in enumerate(pattern):
                buf.add(t0 + k * beat / 2, marimba(f, beat / 2), 0.16 if k % 2 == 0 else 0.12)
        else:
            for k, f in enumerate(pattern):
                buf.add(t0 + k * beat / 2, pluck(f, 0.9, 0.3, seed=b * 8 + k), 0.20 if k % 2 == 0 else 0.15)
            for k in range(4):
                if k in (0, 2):
                    buf.add(t0 + k * beat, kick(), 0.32)
                buf.add(t0 + (k + 0.5) * beat, shaker(b * 4 + k), 0.045)
    for b, notes in enumerate(melody):
        t0 = b * 4 * beat
        for name, start, dur in notes:
            f = hz(name)
            if style == "home":
                buf.add(t0 + start * beat, bell(f, dur * beat * 0.9, 0.8), 0.17)
            else:
                buf.add(t0 + start * beat, flute(f, dur * beat * 0.92), 0.16)
    return buf


HOME_CHORDS = ["C", "G", "Am", "Em", "F", "C", "Dm", "G", "C", "G", "Am", "Em", "F", "C", "F", "G"]
HOME_MELODY = [
    [("E5", 0, 1.5), ("D5", 1.5, 0.5), ("C5", 2, 1), ("G4", 3, 1)],
    [("D5", 0, 1.5), ("E5", 1.5, 0.5), ("D5", 2, 2)],
    [("C5", 0, 1), ("E5", 1, 1), ("A5", 2, 1.5), ("G5", 3.5, 0.5)],
    [("G5", 0, 2), ("E5", 2, 2)],
    [("F5", 0, 1.5), ("E5", 1.5, 0.5), ("D5", 2, 1), ("C5", 3, 1)],
    [("E5", 0, 1), ("G5", 1, 1), ("C6", 2, 2)],
    [("A5", 0, 1), ("F5", 1, 1), ("D5", 2, 1), ("F5", 3, 1)],
    [("G5", 0, 3)],
    [("C6", 0, 1), ("B5", 1, 0.5), ("A5", 1.5, 0.5), ("G5", 2, 2)],
    [("D5", 0, 1), ("G5", 1, 1), ("B5", 2, 1.5), ("A5", 3.5, 0.5)],
    [("A5", 0, 1.5), ("G5", 1.5, 0.5), ("E5", 2, 2)],
    [("G5", 0, 1), ("E5", 1, 1), ("B4", 2, 2)],
    [("A5", 0, 1), ("C6", 1, 1), ("A5", 2, 1), ("F5", 3, 1)],
    [("G5", 0, 1.5), ("E5", 1.5, 0.5), ("C5", 2, 2)],
    [("D5", 0, 1), ("F5", 1, 1), ("A5", 2, 2)],
    [("G5", 0, 1), ("F5", 1, 1), ("D5", 2, 1), ("B4", 3, 1)],
]

GAME_CHORDS = ["F", "Am", "Bb", "C", "F", "Dm", "Gm", "C", "Dm", "Bb", "F", "C", "Bb", "Am", "Gm", "C"]
GAME_MELODY = [
    [("C5", 0, 1), ("F5", 1, 1), ("A5", 2, 1.5), ("G5", 3.5, 0.5)],
    [("E5", 0, 2), ("C5", 2, 1), ("E5", 3, 1)],
    [("D5", 0, 1), ("F5", 1, 1), ("Bb5", 2, 1.5), ("A5", 3.5, 0.5)],
    [("G5", 0, 3)],
    [("A5", 0, 1), ("C6", 1, 1), ("A5", 2, 1), ("F5", 3, 1)],
    [("D5", 0, 1.5), ("E5", 1.5, 0.5), ("F5", 2, 2)],
    [("G5", 0, 1), ("Bb5", 1, 1), ("D6", 2, 1), ("C6", 3, 1)],
    [("C6", 0, 2), ("E5", 2, 2)],
    [("F5", 0, 1), ("A5", 1, 1), ("D6", 2, 2)],
    [("D6", 0, 1), ("C6", 1, 0.5), ("Bb5", 1.5, 0.5), ("A5", 2, 1), ("F5", 3, 1)],
    [("C6", 0, 3)],
    [("G5", 0, 1), ("A5", 1, 0.5), ("G5", 1.5, 0.5), ("E5", 2, 2)],
    [("F5", 0, 1), ("D5", 1, 1), ("F5", 2, 1), ("Bb5", 3, 1)],
    [("A5", 0, 1.5), ("G5", 1.5, 0.5), ("E5", 2, 2)],
    [("D5", 0, 1), ("G5", 1, 1), ("Bb5", 2, 1), ("A5", 3, 1)],
    [("G5", 0, 2), ("E5", 2, 1), ("C5", 3, 1)],
]


# Effects --------------------------------------------------------------------------
def fx_logo():
    buf = Buffer(1.4)
    for k, n in enumerate(("C5", "E5", "G5", "C6")):
        buf.add(0.02 + k * 0.09, bell(hz(n), 0.15, 0.9), 0.5)
    for n in ("E6", "G6"):
        buf.add(0.42, bell(hz(n), 0.2, 0.7), 0.22)
    for n in ("C4", "G4"):
        buf.add(0.38, pad(hz(n), 0.3), 0.25)
    return buf


def fx_game_over():
    buf = Buffer(1.45)
    for k, n in enumerate(("G5", "E5", "C5")):
        buf.add(0.02 + k * 0.17, marimba(hz(n), 0.2), 0.55)
    for n in ("C4", "E4", "G4"):
        buf.add(0.52, additive(hz(n), 0.45, [(1, 1.0, 1.2), (2, 0.3, 2.5)], attack=0.02, release=0.45, vibrato=0.006, tail=0.45), 0.22)
    return buf


def fx_jump():
    buf = Buffer(0.2)
    buf.add(0, sweep(360, 880, 0.16, 22, 0.7), 0.55)
    buf.add(0, noise(0.02, 200, 9), 0.08)
    return buf


def fx_diamond():
    buf = Buffer(0.75)
    buf.add(0.0, bell(hz("E6"), 0.08, 0.5), 0.45)
    buf.add(0.08, bell(hz("B6"), 0.1, 0.55), 0.4)
    buf.add(0.16, bell(hz("E7"), 0.08, 0.4), 0.16)
    return buf


POP_ROOTS = ["C5", "D5", "E5", "G5", "A5", "C6"]


def fx_clear(level):
    """Elimination: a soft pop and a quick rising triad, one step higher per combo."""
    buf = Buffer(0.65)
    buf.add(0, sweep(900, 260, 0.07, 40, 0.5), 0.35)
    buf.add(0, noise(0.03, 120, 11 + level), 0.06)
    root = hz(POP_ROOTS[level])
    for k, ratio in enumerate((1.0, 1.26, 1.498)):
        buf.add(0.03 + k * 0.05, marimba(root * ratio, 0.12), 0.34)
    buf.add(0.14, bell(root * 2, 0.08, 0.35), 0.12 + 0.03 * level)
    if level == 5:
        for k, n in enumerate(("E7", "G7")):
            buf.add(0.22 + 0.06 * k, bell(hz(n), 0.05, 0.25), 0.10)
    return buf


def fx_click():
    buf = Buffer(0.08)
    buf.add(0, sweep(1500, 900, 0.06, 70, 0.5), 0.5)
    buf.add(0, noise(0.01, 400, 5), 0.05)
    return buf


# Levels ---------------------------------------------------------------------------
def normalise(data, target_db, peak_db=-1.0, window=0.1):
    """Scales so the loudest window reaches target_db RMS, never past peak_db."""
    n = len(data)
    w = max(1, min(n, int(window * RATE)))
    acc = sum(v * v for v in data[:w])
    best = acc
    for i in range(w, n):
        acc += data[i] * data[i] - data[i - w] * data[i - w]
        best = max(best, acc)
    rms = math.sqrt(max(best, 1e-12) / w)
    peak = max(abs(v) for v in data) or 1.0
    gain = min(10 ** (target_db / 20) / rms, 10 ** (peak_db / 20) / peak)
    return [v * gain for v in data]


def write_wav(path, data):
    frames = array.array("h", (max(-32767, min(32767, int(round(v * 32767)))) for v in data))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames.tobytes())


# file base name -> (builder, target loudness of its loudest 100 ms, dB)
SOUNDS = {
    "music_home": (lambda: render_music(100, HOME_CHORDS, HOME_MELODY, "home"), -22.0),
    "music_game": (lambda: render_music(108, GAME_CHORDS, GAME_MELODY, "game"), -22.0),
    "sfx_logo": (fx_logo, -15.0),
    "sfx_game_over": (fx_game_over, -15.0),
    "sfx_jump": (fx_jump, -17.0),
    "sfx_diamond": (fx_diamond, -16.0),
    "sfx_clear_1": (lambda: fx_clear(0), -15.0),
    "sfx_clear_2": (lambda: fx_clear(1), -15.0),
    "sfx_clear_3": (lambda: fx_clear(2), -15.0),
    "sfx_clear_4": (lambda: fx_clear(3), -15.0),
    "sfx_clear_5": (lambda: fx_clear(4), -15.0),
    "sfx_clear_6": (lambda: fx_clear(5), -15.0),
    "sfx_click": (fx_click, -18.0),
}

if __name__ == "__main__":
    out_dir = sys.argv[1]
    only = set(sys.argv[2:])
    os.makedirs(out_dir, exist_ok=True)
    for name, (build, target) in SOUNDS.items():
        if only and name not in only:
            continue
        buf = build()
        # music windows are measured over a whole bar, so the level follows the mix
        data = normalise(buf.data, target, window=2.0 if name.startswith("music") else 0.1)
        write_wav(os.path.join(out_dir, name + ".wav"), data)
        print(f"{name}: {len(data) / RATE:.2f} s")
