"""mellix.dask.render_files on a real cluster of worker processes on this
machine: every output against mellix-render's, refusals reported, and a
worker that dies mid-file (the file is rendered once elsewhere, or reported,
and nothing half-written is left)."""

import os
import signal
import subprocess
import sys

import cloudpickle
import dask
import numpy as np
import pytest
import soundfile
from distributed import Client, LocalCluster
from distributed.diagnostics.plugin import WorkerPlugin

import mellix.dask
from conftest import material, same_bytes

# The plug-in below goes to the workers by value: they cannot import this file.
cloudpickle.register_pickle_by_value(sys.modules[__name__])


@pytest.fixture(scope="module")
def client():
    # A task whose worker died twice is given up: the dying file below shows it.
    with dask.config.set({"distributed.scheduler.allowed-failures": 1}):
        with LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address=None) as cluster:
            with Client(cluster) as c:
                yield c


def write_inputs(folder, count):
    folder.mkdir()
    paths = []
    for i in range(count):
        rate = (44100, 48000, 96000)[i % 3]
        channels = 1 if i % 5 == 0 else 2
        path = folder / f"take{i:02d}.wav"
        soundfile.write(path, material(2000 + 97 * i, rate, seed=i, channels=channels), rate,
                        subtype="FLOAT")
        paths.append(path)
    return paths


def render_reference(renderer, paths, folder, args):
    folder.mkdir()
    subprocess.run([renderer, "--quiet", "-o", str(folder), "-j", "4", *args,
                    *map(str, paths)], check=True)


def check_outputs(out_dir, reference_dir, paths, dtype):
    assert sorted(os.listdir(out_dir)) == sorted(p.name for p in paths)  # nothing else
    for path in paths:
        got, got_rate = soundfile.read(out_dir / path.name, dtype=dtype, always_2d=True)
        want, want_rate = soundfile.read(reference_dir / path.name, dtype=dtype, always_2d=True)
        assert got_rate == want_rate
        assert soundfile.info(out_dir / path.name).subtype == \
            soundfile.info(reference_dir / path.name).subtype
        same_bytes(got, want)


@pytest.mark.parametrize("double", [False, True], ids=["float", "double"])
def test_every_file_is_the_renderers(client, renderer, tmp_path, double):
    paths = write_inputs(tmp_path / "in", 30 if not double else 12)
    empty = tmp_path / "in" / "empty.wav"
    soundfile.write(empty, np.zeros((0, 2), np.float32), 48000, subtype="FLOAT")
    junk = tmp_path / "in" / "junk.wav"
    junk.write_bytes(b"RIFF\x10\0\0\0WAVEjunk")
    out_dir = tmp_path / "out"
    out_dir.mkdir()
    keywords = {"strength": 0.7, "changes": [(1500, "dry_wet", 0.4)]}
    args = ["--set", "Mellix=0.7", "--set", "drywet=0.4@1500"]
    if double:
        keywords["dtype"] = np.float64
        args += ["--double", "--bits", "double"]

    reports = mellix.dask.render_files([*paths, empty, junk], out_dir, client=client, **keywords)

    assert [r["input"] for r in reports] == [str(p) for p in [*paths, empty, junk]]
    assert [r["status"] for r in reports] == ["rendered"] * len(paths) + ["refused"] * 2
    assert "no audio frames" in reports[-2]["message"]
    assert "cannot read" in reports[-1]["message"]
    render_reference(renderer, paths, tmp_path / "reference", args)
    check_outputs(out_dir, tmp_path / "reference", paths, "float64" if double else "float32")


class DyingWorkers(WorkerPlugin):
    """Kills the worker that takes `once` the first time (after leaving a
    half-written temporary output, as a worker dying mid-write would), and
    the worker that takes `always` every time. Given to every worker,
    restarted ones too."""

    name = "dying-workers"

    def __init__(self, marker):
        self.marker = marker

    def setup(self, worker):
        import mellix.dask as md
        original = md._task
        marker = self.marker

        def task(path, out_dir, run, settings):
            name = os.path.basename(path)
            first = False
            if name == "once.wav":
                try:
                    os.close(os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
                    first = True
                except FileExistsError:
                    pass
            if first or name == "always.wav":
                output = os.path.join(out_dir, name)
                with open(md._temp_prefix(output, run) + "dying.tmp", "wb") as f:
                    f.write(b"RIFF\xff\xff\xff\xffWAVE")
                os.kill(os.getpid(), signal.SIGKILL)
            return original(path, out_dir, run, settings)

        md._task = task


def test_a_worker_that_dies_leaves_no_partial_file(client, renderer, tmp_path):
    paths = write_inputs(tmp_path / "in", 12)
    once = tmp_path / "in" / "once.wav"
    soundfile.write(once, material(5000, 48000, seed=99), 48000, subtype="FLOAT")
    always = tmp_path / "in" / "always.wav"
    soundfile.write(always, material(100, 48000, seed=98), 48000, subtype="FLOAT")
    out_dir = tmp_path / "out"
    out_dir.mkdir()
    marker = tmp_path / "killed-once"
    client.register_worker_plugin(DyingWorkers(str(marker)), name=DyingWorkers.name)
    try:
        reports = mellix.dask.render_files([*paths, once], out_dir, client=client,
                                           strength=0.5)
        lost = mellix.dask.render_files([always], out_dir, client=client, strength=0.5)
    finally:
        client.unregister_worker_plugin(DyingWorkers.name)
        client.restart()  # workers without the plug-in for whatever runs next

    assert marker.exists()  # a worker did die on once.wav
    assert [r["status"] for r in reports] == ["rendered"] * (len(paths) + 1)
    assert [r["status"] for r in lost] == ["failed"]
    assert "KilledWorker" in lost[0]["message"]
    render_reference(renderer, [*paths, once], tmp_path / "reference", ["--set", "Mellix=0.5"])
    check_outputs(out_dir, tmp_path / "reference", [*paths, once], "float32")


def test_bad_settings_are_refused_before_any_file(client, tmp_path):
    out_dir = tmp_path / "out"
    out_dir.mkdir()
    for settings, error in [({"strength": 2.0}, ValueError), ({"preset": "nope"}, ValueError),
                            ({"drive": 0.5}, TypeError), ({"dtype": np.int16}, TypeError)]:
        with pytest.raises(error):
            mellix.dask.render_files([tmp_path / "x.wav"], out_dir, client=client, **settings)
    with pytest.raises(ValueError, match="does not exist"):
        mellix.dask.render_files([tmp_path / "x.wav"], tmp_path / "missing", client=client)
    with pytest.raises(ValueError, match="same output"):
        mellix.dask.render_files([tmp_path / "a" / "x.wav", tmp_path / "b" / "x.wav"], out_dir,
                                 client=client)
    assert os.listdir(out_dir) == []
