"""Sound effects and the theme tune, synthesised with math and written with wave
(22050 Hz, 16-bit, mono)."""
import math
import os
import random
import struct
import wave

RATE = 22050


def note_hz(name):
    """'C4', 'F#3', 'Bb5' -> frequency."""
    names = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}
    n = names[name[0]]
    rest = name[1:]
    if rest[0] == '#':
        n += 1
        rest = rest[1:]
    elif rest[0] == 'b':
        n -= 1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + n
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def buffer(seconds):
    return [0.0] * int(RATE * seconds)


def add_tone(buf, start, dur, freq, amp, attack=0.005, release=None, decay=None,
             harmonics=((1, 1.0),), wrap=False, vibrato=0.0):
    """Add a tone; decay (seconds, exponential) or a flat sustain with release."""
    n0 = int(start * RATE)
    n = int(dur * RATE)
    release = release if release is not None else min(0.05, dur / 3)
    two_pi = 2 * math.pi
    size = len(buf)
    for i in range(n):
        t = i / RATE
        if t < attack:
            env = t / attack
        else:
            env = 1.0
        if decay:
            env *= math.exp(-(t - min(t, attack)) / decay)
        if t > dur - release:
            env *= max(0.0, (dur - t) / release)
        f = freq * (1 + vibrato * math.sin(two_pi * 5 * t))
        v = 0.0
        for h, a in harmonics:
            v += a * math.sin(two_pi * f * h * t)
        k = n0 + i
        if wrap:
            k %= size
        elif k >= size:
            break
        buf[k] += amp * env * v


def write(path, buf, peak=0.8):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    m = max(1e-9, max(abs(v) for v in buf))
    scale = peak / m
    frames = b''.join(struct.pack('<h', int(max(-1.0, min(1.0, v * scale)) * 32767)) for v in buf)
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


BELL = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.05))
SOFT = ((1, 1.0), (2, 0.18), (3, 0.05))


def land():
    buf = buffer(0.15)
    n = len(buf)
    rng = random.Random(3)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 170 + 420 * math.exp(-t / 0.018)       # a falling "plop"
        phase += 2 * math.pi * f / RATE
        env = math.exp(-t / 0.04) * min(1.0, t / 0.002)
        click = rng.uniform(-1, 1) * math.exp(-t / 0.004) * 0.35
        buf[i] = env * (math.sin(phase) + 0.25 * math.sin(2 * phase)) + click
    fade = int(0.01 * RATE)
    for i in range(fade):
        buf[n - 1 - i] *= i / fade
    return buf


def tap():
    buf = buffer(0.05)
    add_tone(buf, 0, 0.05, 1320, 1.0, attack=0.001, decay=0.012, harmonics=((1, 1.0), (2, 0.3)),
             release=0.008)
    add_tone(buf, 0, 0.05, 660, 0.4, attack=0.001, decay=0.015, release=0.008)
    return buf


def win():
    buf = buffer(1.05)
    seq = [('C5', 0.00), ('E5', 0.10), ('G5', 0.20), ('C6', 0.30)]
    for name, t in seq:
        add_tone(buf, t, 0.7, note_hz(name), 0.5, attack=0.004, decay=0.22, harmonics=BELL)
    for name in ('C5', 'E5', 'G5', 'C6'):
        add_tone(buf, 0.45, 0.6, note_hz(name), 0.28, attack=0.01, decay=0.3, harmonics=BELL,
                 release=0.2)
    for k in range(6):  # sparkle
        add_tone(buf, 0.5 + k * 0.06, 0.12, note_hz('E7') * (1 + 0.06 * (k % 3)), 0.08,
                 attack=0.002, decay=0.04)
    return buf


def lose():
    buf = buffer(1.05)
    seq = [('G4', 0.0, 0.25), ('F4', 0.22, 0.25), ('E4', 0.44, 0.25), ('C4', 0.66, 0.39)]
    for name, t, d in seq:
        add_tone(buf, t, d, note_hz(name), 0.5, attack=0.02, decay=0.35, harmonics=SOFT,
                 release=0.08, vibrato=0.004)
        add_tone(buf, t, d, note_hz(name) / 2, 0.2, attack=0.02, decay=0.3, release=0.08)
    return buf


def theme():
    """Eight bars at 120 bpm (16 s): C Am F G twice, pad, bass, plucked
    arpeggio and a pentatonic melody. Every tail wraps to the start, so the
    file loops without a seam."""
    beat = 0.5
    buf = buffer(16.0)
    chords = [('C', ['C4', 'E4', 'G4'], 'C3'), ('Am', ['A3', 'C4', 'E4'], 'A2'),
              ('F', ['F3', 'A3', 'C4'], 'F2'), ('G', ['G3', 'B3', 'D4'], 'G2')] * 2
    for bar, (_, tones, root) in enumerate(chords):
        t0 = bar * 4 * beat
        for name in tones:
            add_tone(buf, t0, 4 * beat + 0.3, note_hz(name), 0.07, attack=0.35, release=0.45,
                     harmonics=SOFT, wrap=True)
        for b in (0, 2):
            add_tone(buf, t0 + b * beat, 1.2, note_hz(root), 0.22, attack=0.01, decay=0.5,
                     harmonics=((1, 1.0), (2, 0.25)), wrap=True)
        arp = tones + [tones[1]]
        for k in range(8):
            name = arp[k % 4]
            f = note_hz(name) * 2
            add_tone(buf, t0 + k * beat / 2, 0.4, f, 0.05, attack=0.003, decay=0.12,
                     harmonics=BELL, wrap=True)
    melody = [
        ('E5', 0, 1), ('G5', 1, 1), ('A5', 2, 1.5), ('G5', 3.5, 0.5),
        ('E5', 4, 1), ('C5', 5, 1), ('D5', 6, 2),
        ('C5', 8, 1), ('D5', 9, 1), ('E5', 10, 1), ('G5', 11, 1),
        ('D5', 12, 1.5), ('E5', 13.5, 0.5), ('D5', 14, 2),
        ('E5', 16, 1), ('G5', 17, 1), ('C6', 18, 1.5), ('A5', 19.5, 0.5),
        ('G5', 20, 1), ('E5', 21, 1), ('D5', 22, 2),
        ('C5', 24, 1), ('E5', 25, 1), ('D5', 26, 1), ('B4', 27, 1),
        ('C5', 28, 3), ('G4', 31, 1),
    ]
    for name, b, d in melody:
        add_tone(buf, b * beat, d * beat + 0.25, note_hz(name), 0.16, attack=0.01, decay=0.6,
                 release=0.2, harmonics=BELL, wrap=True, vibrato=0.003)
    return buf


def make_all(root):
    write(os.path.join(root, 'sounds', 'land.wav'), land(), 0.7)
    write(os.path.join(root, 'sounds', 'tap.wav'), tap(), 0.5)
    write(os.path.join(root, 'sounds', 'win.wav'), win(), 0.75)
    write(os.path.join(root, 'sounds', 'lose.wav'), lose(), 0.7)
    write(os.path.join(root, 'music', 'theme.wav'), theme(), 0.6)
