"""Fixtures of the Python tests: test material, and mellix-render (the
build tree's, from MELLIX_RENDER) as the reference for every output."""

import os
import subprocess

import numpy as np
import pytest
import soundfile


def material(frames, rate, seed, channels=2):
    """Noise bursts, clicks and a square edge beside a tone: enough movement
    that every stage acts, and quiet stretches where the guard noise shows."""
    rng = np.random.default_rng(seed)
    t = np.arange(frames) / rate
    tone = 0.3 * np.sin(2 * np.pi * 220.0 * t)
    noise = 0.4 * rng.standard_normal(frames) * (np.sin(2 * np.pi * 3.0 * t) > 0.6)
    square = 0.25 * np.sign(np.sin(2 * np.pi * 97.0 * t))
    clicks = np.zeros(frames)
    clicks[rng.integers(0, frames, 12)] = 0.9
    left = tone + noise + clicks
    right = square * (t < t[-1] / 2) + 0.5 * noise
    right[frames // 3: frames // 3 + 2000] = 0.0  # silence: only the guard noise is left
    audio = np.stack((left, right), axis=1)[:, :channels]
    return audio.astype(np.float32)


@pytest.fixture(scope="session")
def renderer():
    path = os.environ.get("MELLIX_RENDER")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("MELLIX_RENDER must name the built mellix-render")
    return path


@pytest.fixture
def render(renderer, tmp_path):
    """render(audio float32, rate, args, double=False) -> mellix-render's output."""
    count = [0]

    def run(audio, rate, args, double=False):
        count[0] += 1
        source = tmp_path / f"in{count[0]}.wav"
        target = tmp_path / f"out{count[0]}.wav"
        soundfile.write(source, audio, rate, subtype="FLOAT")
        extra = ["--double", "--bits", "double"] if double else []
        subprocess.run([renderer, str(source), str(target), "--quiet", *extra, *args],
                       check=True, cwd=tmp_path)
        out, _ = soundfile.read(target, dtype="float64" if double else "float32",
                                always_2d=True)
        return out

    return run


def same_bytes(a, b):
    a, b = np.asarray(a), np.asarray(b)
    assert a.dtype == b.dtype and a.shape == b.shape, (a.dtype, a.shape, b.dtype, b.shape)
    if a.tobytes() != b.tobytes():
        where = np.flatnonzero(a.view(np.uint8).reshape(-1) != b.view(np.uint8).reshape(-1))
        sample = where[0] // a.itemsize
        raise AssertionError(f"outputs differ first at sample {sample} (of {a.size}): "
                             f"{a.reshape(-1)[sample]!r} != {b.reshape(-1)[sample]!r}")
