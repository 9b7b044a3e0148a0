#!/usr/bin/env python3
"""Writes the event sounds shipped in resources/Sounds/: short tones of our own making.

Run from the project's root: python3 tools/make_sounds.py
"""
import math
import struct
import wave
from pathlib import Path

RATE = 11025


def tone(start_hz, end_hz, seconds, volume=0.45):
    """A sine sweeping from start_hz to end_hz, with a short rise and a fading tail."""
    count = int(RATE * seconds)
    samples = []
    phase = 0.0
    for i in range(count):
        t = i / count
        hz = start_hz + (end_hz - start_hz) * t
        phase += 2 * math.pi * hz / RATE
        envelope = min(1.0, i / (RATE * 0.008)) * (1.0 - t) ** 1.5
        # A little of the octave makes it a chime rather than a beep.
        value = math.sin(phase) + 0.3 * math.sin(2 * phase)
        samples.append(volume * envelope * value / 1.3)
    return samples


def notes(*parts):
    out = []
    for part in parts:
        out += part
    return out


SOUNDS = {
    "New mail 1.wav": notes(tone(659, 659, 0.12), tone(880, 880, 0.22)),
    "Possible spam 1.wav": notes(tone(494, 494, 0.14), tone(494, 494, 0.16)),
    "Spam 1.wav": notes(tone(440, 440, 0.12), tone(330, 330, 0.22)),
    "Killed spam 1.wav": tone(700, 180, 0.30),
    "Friend 1.wav": notes(tone(523, 523, 0.09), tone(659, 659, 0.09), tone(784, 784, 0.2)),
}


def main():
    folder = Path(__file__).resolve().parent.parent / "resources" / "Sounds"
    folder.mkdir(parents=True, exist_ok=True)
    for name, samples in SOUNDS.items():
        with wave.open(str(folder / name), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


if __name__ == "__main__":
    main()
