"""render_compare.py on renders made here: a tune of plucked notes written as WAV files, then
delayed, stretched, played louder or on another instrument, or written in forms it refuses."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "render_compare.py")
RATE = 44100


def tune(seconds=40.0, stretch=1.0, delay_ms=0.0, harmonics=(1.0, 0.5, 0.25), noisy=False):
    """Notes of varied pitch, length and strength; the same draws each call, so two calls with
    the same arguments give the same samples."""
    draw, hiss = np.random.default_rng(7), np.random.default_rng(8)
    out = np.zeros(int((seconds * stretch + 1.0) * RATE))
    at = 0.2
    while at < seconds - 1.0:
        length = draw.uniform(0.12, 0.45)
        pitch = 110.0 * 2 ** (draw.integers(0, 36) / 12)
        strength = draw.uniform(0.2, 0.9)
        start = int((at * stretch + delay_ms / 1000.0) * RATE)
        t = np.arange(int(length * stretch * RATE)) / RATE
        if noisy:
            voice = hiss.standard_normal(len(t)) * 0.5
        else:
            voice = sum(w * np.sin(2 * np.pi * pitch * k * t) for k, w in enumerate(harmonics, 1))
        out[start : start + len(t)] += strength * voice * np.exp(-t * 6.0)
        at += length + draw.uniform(0.0, 0.25)
    return out / np.abs(out).max() * 0.8


def wave_file(samples, channels=2, rate=RATE, bits=16, tag=1):
    frames = np.repeat(samples[:, None], channels, axis=1)
    if tag == 3:
        data = frames.astype("<f4").tobytes()
    else:
        data = (frames * 32767).astype("<i2").tobytes()
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


class RenderCompare(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.a = self.write("a.wav", wave_file(tune()))

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_tool(self, b):
        return subprocess.run([sys.executable, TOOL, self.a, b], capture_output=True, text=True)

    def figures(self, b):
        done = self.run_tool(b)
        self.assertEqual(done.returncode, 0, done.stderr)
        drift, lag0, envmed, p50, p10, len_a, len_b = map(float, done.stdout.split())
        return dict(drift=drift, lag0=lag0, envmed=envmed, p50=p50, p10=p10, len_a=len_a,
                    len_b=len_b)

    def test_renders_of_the_same_tune(self):
        same = tune()
        # what B is, its drift and lag0, and the least envelope likeness: a stretched render is
        # smeared by 100 ms over each 10 s segment it is lined up by.
        cases = [
            ("the same file", wave_file(same), 0.0, 0.0, 0.99),
            ("a quarter as loud, mono, float", wave_file(same * 0.25, channels=1, bits=32, tag=3),
             0.0, 0.0, 0.99),
            ("delayed 50 ms", wave_file(tune(delay_ms=50.0)), 0.0, 50.0, 0.99),
            ("32 ms ahead", wave_file(np.concatenate((same[1411:], np.zeros(1411)))), 0.0, -32.0,
             0.99),
            ("stretched by 1 %", wave_file(tune(stretch=1.01)), 600.0, 50.0, 0.6),
        ]
        for what, data, drift, lag0, envelope in cases:
            with self.subTest(what):
                got = self.figures(self.write("b.wav", data))
                self.assertAlmostEqual(got["drift"], drift, delta=max(abs(drift) * 0.05, 1.0))
                self.assertAlmostEqual(got["lag0"], lag0, delta=2.0 if drift == 0 else 10.0)
                self.assertGreater(got["envmed"], envelope)
                self.assertGreater(got["p50"], 0.95)
                if drift == 0:
                    self.assertGreater(got["p10"], 0.9)

    def test_lengths_leave_out_the_trailing_silence(self):
        padded = np.concatenate((tune(), np.zeros(3 * RATE), [10 ** (-75 / 20)] * 100))
        got = self.figures(self.write("b.wav", wave_file(padded)))
        self.assertAlmostEqual(got["len_b"], got["len_a"], delta=0.001)
        self.assertLess(got["len_a"], 40.0)

    def test_another_instrument_or_a_missing_part_shows_in_the_spectra(self):
        same = self.figures(self.write("same.wav", wave_file(tune())))
        for what, samples in [
            ("a hollow timbre", tune(harmonics=(1.0, 0.0, 0.8, 0.0, 0.6))),
            ("noise bursts", tune(noisy=True)),
            ("the second half missing", np.where(np.arange(len(tune())) < 20 * RATE, tune(), 0)),
        ]:
            with self.subTest(what):
                got = self.figures(self.write("b.wav", wave_file(samples)))
                self.assertLess(got["p10"], same["p10"] - 0.3)
                if what != "the second half missing":
                    self.assertLess(got["p50"], same["p50"] - 0.15)

    def test_forms_it_refuses(self):
        good = wave_file(tune(seconds=3.0))
        cases = [
            ("not a wave", b"not a wave at all", "not a RIFF WAVE file"),
            ("22 050 Hz", wave_file(tune(seconds=3.0), rate=22050), "22050 Hz"),
            ("8-bit", wave_file(tune(seconds=3.0), bits=8), "8-bit"),
            ("no data chunk", good[:36], "no format or no data chunk"),
            ("silent", wave_file(np.zeros(RATE)), "silent throughout"),
            ("missing", None, "No such file"),
        ]
        for what, data, said in cases:
            with self.subTest(what):
                b = self.write("bad.wav", data) if data is not None else self.a + ".none"
                done = self.run_tool(b)
                self.assertEqual(done.returncode, 2)
                self.assertIn(said, done.stderr)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main()
