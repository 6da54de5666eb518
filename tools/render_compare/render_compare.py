#!/usr/bin/python3
"""How alike two renders of one song are: B measured against A.

    render_compare.py A.wav B.wav

Prints one line of seven numbers:
    drift    ms a minute of song B falls behind A (0: both keep the tempo; below 0: B runs ahead)
    lag0     B's lag behind A over the first 10 s, ms
    envmed   median over 10 s segments of the likeness of the loudness envelopes (1 the same)
    specp50  median likeness of the band spectra over the frames where either sounds
    specp10  10th percentile of the same
    lenA     A's length in seconds, trailing silence (below -70 dBFS) trimmed
    lenB     B's length likewise

Both renders are compared as shapes, so a render louder or quieter than the other scores the
same. Each 10 s segment is lined up at its own lag before its envelope and spectra are compared,
so a render that drifts is still judged on what it plays. A file that is not a 44 100 Hz WAV of
16-bit or float samples is refused with a message and exit status 2.
"""
import struct
import sys

import numpy as np

RATE = 44100
HOP = RATE / 1000.0  # envelope points a millisecond apart
ENVELOPE_WINDOW = 441  # 10 ms
ENVELOPE_RANGE_DB = 50.0  # below the render's peak: the envelope's floor
SEGMENT_MS = 10000
SHORTEST_SEGMENT_MS = 3000
FIRST_SEARCH_MS = 2000  # how far the first segment's lag is looked for
NEXT_SEARCH_MS = 250  # and each later one's, around the lag before it
TRUSTED_LIKENESS = 0.5  # a segment lined up less well than this does not set the drift
AMBIGUITY_PER_SECOND = 0.02  # likeness a lag gives up for each second away from the guess
FRAME = 4096
FRAME_HOP = 2048
BANDS = np.geomspace(60.0, 16000.0, 37)
BAND_RANGE_DB = 60.0  # a band this far below the frame's strongest counts as empty
SOUNDING_DB = -50.0  # a frame this far below the render's loudest counts as silent
SILENCE_DBFS = -70.0

FORMAT_PCM, FORMAT_FLOAT, FORMAT_EXTENSIBLE = 1, 3, 0xFFFE


class BadWave(Exception):
    pass


def read_chunks(data, name):
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise BadWave(f"{name}: not a RIFF WAVE file")
    chunks, at = {}, 12
    while at + 8 <= len(data):
        tag, size = data[at : at + 4], struct.unpack_from("<I", data, at + 4)[0]
        chunks.setdefault(tag, data[at + 8 : at + 8 + size])
        at += 8 + size + (size & 1)
    return chunks


def read_wave(name):
    """The render as frames x channels of float64 in -1..1."""
    try:
        with open(name, "rb") as f:
            data = f.read()
    except OSError as e:
        raise BadWave(f"{name}: {e.strerror}") from e
    chunks = read_chunks(data, name)
    fmt, samples = chunks.get(b"fmt "), chunks.get(b"data")
    if fmt is None or len(fmt) < 16 or samples is None:
        raise BadWave(f"{name}: no format or no data chunk")
    tag, channels, rate = struct.unpack_from("<HHI", fmt)
    bits = struct.unpack_from("<H", fmt, 14)[0]
    if tag == FORMAT_EXTENSIBLE and len(fmt) >= 26:
        tag = struct.unpack_from("<H", fmt, 24)[0]
    if rate != RATE:
        raise BadWave(f"{name}: {rate} Hz; only {RATE} Hz renders are compared")
    if channels < 1:
        raise BadWave(f"{name}: no channels")
    kinds = {(FORMAT_PCM, 16): "<i2", (FORMAT_FLOAT, 32): "<f4", (FORMAT_FLOAT, 64): "<f8"}
    kind = kinds.get((tag, bits))
    if kind is None:
        raise BadWave(f"{name}: format {tag} with {bits}-bit samples; 16-bit or float only")
    width = bits // 8 * channels
    usable = len(samples) // width * width
    frames = np.frombuffer(samples[:usable], dtype=kind).astype(np.float64)
    if kind == "<i2":
        frames /= 32768.0
    return frames.reshape(-1, channels)


def trimmed_seconds(frames):
    loud = np.flatnonzero(np.abs(frames).max(axis=1) > 10 ** (SILENCE_DBFS / 20))
    return (loud[-1] + 1) / RATE if loud.size else 0.0


def envelope(mono):
    """Loudness in dB over 10 ms windows a millisecond apart, floored below the render's peak."""
    count = max(int((len(mono) - ENVELOPE_WINDOW) / HOP) + 1, 1)
    energy = np.concatenate(([0.0], np.cumsum(mono * mono)))
    starts = np.minimum(np.round(np.arange(count) * HOP).astype(np.int64), len(mono))
    ends = np.minimum(starts + ENVELOPE_WINDOW, len(mono))
    level = 10 * np.log10((energy[ends] - energy[starts]) / ENVELOPE_WINDOW + 1e-20)
    return np.maximum(level, level.max() - ENVELOPE_RANGE_DB)


def best_lag(a, b, start, guess, search):
    """B's lag (ms, to a fraction) that best lines up a with b from start, and the likeness."""
    a = a - a.mean()
    norm_a = np.sqrt(np.dot(a, a))
    if norm_a < 1e-9:
        return None
    first = start + guess - search
    window = np.full(len(a) + 2 * search, b.min())
    lo, hi = max(first, 0), min(first + len(window), len(b))
    if hi > lo:
        window[lo - first : hi - first] = b[lo:hi]
    products = np.correlate(window, a, mode="valid")
    sums = np.concatenate(([0.0], np.cumsum(window)))
    squares = np.concatenate(([0.0], np.cumsum(window * window)))
    n = len(a)
    spread = (squares[n:] - squares[:-n]) - (sums[n:] - sums[:-n]) ** 2 / n
    # Where B holds still (silence), nothing lines up with it.
    steady = spread < 1e-9 * n
    likeness = np.where(steady, 0.0, products / (norm_a * np.sqrt(np.maximum(spread, 1e-12))))
    # A steady beat lines up as well a bar or two away: the lag nearest the guess wins a near tie.
    distance = np.abs(np.arange(len(likeness)) - search) / 1000.0
    peak = int(np.argmax(likeness - AMBIGUITY_PER_SECOND * distance))
    offset = 0.0
    if 0 < peak < len(likeness) - 1:
        left, mid, right = likeness[peak - 1 : peak + 2]
        bend = left - 2 * mid + right
        offset = 0.5 * (left - right) / bend if bend < 0 else 0.0
    return guess - search + peak + offset, float(likeness[peak])


def segment_lags(env_a, env_b):
    """Per 10 s segment of A: its start (ms), B's lag there (ms) and how alike the two are."""
    out, guess, search = [], 0, FIRST_SEARCH_MS
    for start in range(0, len(env_a), SEGMENT_MS):
        piece = env_a[start : start + SEGMENT_MS]
        if len(piece) < SHORTEST_SEGMENT_MS and start > 0:
            break
        found = best_lag(piece, env_b, start, guess, search)
        if found is None:
            continue
        lag, likeness = found
        out.append((start, len(piece), lag, likeness))
        if likeness >= TRUSTED_LIKENESS:
            guess, search = int(round(lag)), NEXT_SEARCH_MS
    return out


def drift_per_minute(segments):
    trusted = [(s + n / 2, lag) for s, n, lag, like in segments if like >= TRUSTED_LIKENESS]
    if len(trusted) < 2:
        return 0.0
    # The median of the slopes between every two segments: a segment of tail or fade lined up
    # at a wild lag does not tilt it.
    at, lags = np.array(trusted).T
    first, second = np.triu_indices(len(at), 1)
    return float(np.median((lags[second] - lags[first]) / (at[second] - at[first]) * 60000.0))


def band_spectra(mono, starts):
    """Per frame starting at each of starts: the shape of its bands in dB, and its level."""
    window = np.hanning(FRAME)
    padded = np.concatenate((mono, np.zeros(FRAME)))
    starts = np.clip(starts, 0, len(mono))
    power = np.abs(np.fft.rfft(padded[starts[:, None] + np.arange(FRAME)] * window)) ** 2
    freqs = np.fft.rfftfreq(FRAME, 1.0 / RATE)
    edges = np.searchsorted(freqs, BANDS)
    bands = np.empty((len(starts), len(BANDS) - 1))
    for i in range(len(BANDS) - 1):
        lo = edges[i]
        hi = max(edges[i + 1], lo + 1)
        bands[:, i] = power[:, lo:hi].sum(axis=1)
    loud = 10 * np.log10(bands + 1e-20)
    # Only the shape counts: each frame's bands about their own mean, floored below its peak.
    loud = np.maximum(loud, loud.max(axis=1, keepdims=True) - BAND_RANGE_DB)
    shape = loud - loud.mean(axis=1, keepdims=True)
    frame_db = 10 * np.log10(bands.sum(axis=1) + 1e-20)
    return shape, frame_db


def spectrum_likeness(mono_a, mono_b, segments):
    starts_a = np.arange(0, max(len(mono_a) - FRAME, 1), FRAME_HOP)
    starts_b = starts_a.copy()
    for s, n, lag, _ in segments:
        inside = (starts_a >= s * HOP) & (starts_a < (s + n) * HOP)
        starts_b[inside] = starts_a[inside] + int(round(lag * HOP))
    shape_a, db_a = band_spectra(mono_a, starts_a)
    shape_b, db_b = band_spectra(mono_b, starts_b)
    sounds_a = db_a > db_a.max() + SOUNDING_DB
    sounds_b = db_b > db_b.max() + SOUNDING_DB
    shape_a[~sounds_a] = 0.0
    shape_b[~sounds_b] = 0.0
    either = sounds_a | sounds_b
    if not either.any():
        return 1.0, 1.0
    a, b = shape_a[either], shape_b[either]
    norms = np.linalg.norm(a, axis=1) * np.linalg.norm(b, axis=1)
    cosine = np.where(norms > 0, (a * b).sum(axis=1) / np.maximum(norms, 1e-20), 0.0)
    return float(np.median(cosine)), float(np.percentile(cosine, 10))


def compare(name_a, name_b):
    frames_a, frames_b = read_wave(name_a), read_wave(name_b)
    mono_a, mono_b = frames_a.mean(axis=1), frames_b.mean(axis=1)
    if not mono_a.any() or not mono_b.any():
        silent = name_a if not mono_a.any() else name_b
        raise BadWave(f"{silent}: silent throughout; nothing to line up")
    env_a, env_b = envelope(mono_a), envelope(mono_b)
    segments = segment_lags(env_a, env_b)
    lag0 = segments[0][2] if segments else 0.0
    envmed = float(np.median([like for *_, like in segments])) if segments else 0.0
    p50, p10 = spectrum_likeness(mono_a, mono_b, segments)
    return (drift_per_minute(segments), lag0, envmed, p50, p10, trimmed_seconds(frames_a),
            trimmed_seconds(frames_b))


def main(args):
    if len(args) != 2:
        print("usage: render_compare.py A.wav B.wav", file=sys.stderr)
        return 2
    try:
        figures = compare(*args)
    except BadWave as e:
        print(f"render_compare: {e}", file=sys.stderr)
        return 2
    print("%.2f %.2f %.4f %.4f %.4f %.3f %.3f" % figures)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
