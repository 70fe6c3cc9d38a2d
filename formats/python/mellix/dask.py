"""Rendering many files with Mellix on a Dask cluster.

``render_files`` reads, renders and writes each file on a Dask worker, by
the renderer's output rules: each output is written under a temporary name in
the output folder and renamed into place once complete and read back, so an
output is either whole or absent; a refused input is reported, not raised.
Workers need the mellix package, and the input and output folders at the
same paths (a shared file system when the workers are other machines).
"""

import os
import uuid

import numpy as np
import soundfile

import mellix

__all__ = ["render_files", "render_file"]

_SETTINGS = ("strength", "output", "dry_wet", "preset", "changes", "dtype")


class _Refused(Exception):
    pass


def _check_settings(settings):
    unknown = sorted(set(settings) - set(_SETTINGS))
    if unknown:
        raise TypeError(f"unknown setting {unknown[0]!r} (the settings are {', '.join(_SETTINGS)})")
    dtype = settings.get("dtype")
    if dtype is not None and np.dtype(dtype) not in (np.dtype(np.float32), np.dtype(np.float64)):
        raise TypeError(f"dtype must be float32 or float64, not {np.dtype(dtype)}")
    # Refuses bad values here, once, rather than once for every file.
    probe = {k: v for k, v in settings.items() if k != "changes"}
    mellix.process(np.zeros((1, 2), np.float32), 48000, **probe)


def _temp_prefix(output, run):
    folder, name = os.path.split(output)
    return os.path.join(folder, f".{name}.{run}.")


def _subtype(output_format, double):
    for subtype in (("DOUBLE", "FLOAT") if double else ("FLOAT",)):
        if soundfile.check_format(output_format, subtype):
            return subtype
    return "PCM_24"


def _remove_stale(output, run):
    prefix = _temp_prefix(output, run)
    folder = os.path.dirname(prefix)
    start = os.path.basename(prefix)
    for name in os.listdir(folder):
        if name.startswith(start) and name.endswith(".tmp"):
            try:
                os.remove(os.path.join(folder, name))
            except FileNotFoundError:
                pass


def render_file(path, out_dir, run=None, **settings):
    """Renders one file into ``out_dir`` (under its own name); returns its report."""
    run = run or uuid.uuid4().hex
    output = os.path.join(out_dir, os.path.basename(path))
    report = {"input": path, "output": output, "status": "rendered", "message": ""}
    double = settings.get("dtype") is not None and np.dtype(settings["dtype"]) == np.float64
    sample_type = "float64" if double else "float32"
    try:
        if os.path.abspath(path) == os.path.abspath(output):
            raise _Refused("the output would replace the input")
        try:
            info = soundfile.info(path)
            audio, rate = soundfile.read(path, dtype=sample_type, always_2d=True)
        except (RuntimeError, OSError) as error:
            raise _Refused(f"cannot read {path}: {error}") from None
        if audio.shape[0] == 0:
            raise _Refused(f"{path} holds no audio frames")
        if audio.shape[0] != info.frames:
            raise _Refused(f"{path} ends before the {info.frames} frames it states")
        if audio.shape[1] == 1:
            audio = np.repeat(audio, 2, axis=1)  # mono feeds both channels
        elif audio.shape[1] != 2:
            raise _Refused(f"{path} has {audio.shape[1]} channels; Mellix takes mono or stereo")
        try:
            rendered = mellix.process(audio, rate, **settings)
        except ValueError as error:
            raise _Refused(str(error)) from None
        _remove_stale(output, run)  # an attempt on a worker that died
        temp = _temp_prefix(output, run) + uuid.uuid4().hex + ".tmp"
        try:
            subtype = _subtype(info.format, double)
            soundfile.write(temp, rendered, rate, subtype=subtype, format=info.format)
            back = soundfile.info(temp)
            if (back.frames, back.channels, back.samplerate) != (len(rendered), 2, rate):
                raise OSError(f"{output} did not read back as written")
            os.replace(temp, output)
        except BaseException:
            if os.path.exists(temp):
                os.remove(temp)
            raise
    except _Refused as refusal:
        report.update(status="refused", message=str(refusal))
    except (OSError, RuntimeError) as error:
        report.update(status="failed", message=str(error))
    return report


def _task(path, out_dir, run, settings):
    return render_file(path, out_dir, run=run, **settings)


def render_files(paths, out_dir, client=None, workers=None, **settings):
    """Renders each file of ``paths`` into ``out_dir`` on a Dask worker.

    ``settings`` are ``mellix.process``'s (strength, output, dry_wet, preset,
    changes, dtype: float64 for the double path). Returns one report per
    path, in order: a dict of input, output, status ("rendered", "refused"
    or "failed") and message. With no ``client`` a local cluster of worker
    processes runs on this machine (``workers`` of them, or one a core) and
    is closed again; a script that calls it so needs the
    ``if __name__ == "__main__":`` guard.
    """
    from distributed import Client, LocalCluster

    _check_settings(settings)
    paths = [os.fspath(p) for p in paths]
    out_dir = os.path.abspath(os.fspath(out_dir))
    if not os.path.isdir(out_dir):
        raise ValueError(f"the output folder {out_dir} does not exist")
    names = [os.path.basename(p) for p in paths]
    if len(set(names)) != len(names):
        seen = {n for n in names if names.count(n) > 1}
        raise ValueError(f"two inputs would write the same output: {sorted(seen)[0]}")
    run = uuid.uuid4().hex
    owned = []
    if client is None:
        cluster = LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1,
                               processes=True, dashboard_address=None)
        client = Client(cluster)
        owned = [client, cluster]
    try:
        futures = client.map(_task, [os.path.abspath(p) for p in paths], out_dir=out_dir, run=run,
                             settings=settings, pure=False)
        reports = []
        for path, future in zip(paths, futures):
            try:
                reports.append(future.result())
            except Exception as error:  # a worker lost too often, or a crash
                reports.append({"input": os.path.abspath(path),
                                "output": os.path.join(out_dir, os.path.basename(path)),
                                "status": "failed", "message": f"{type(error).__name__}: {error}"})
        for report in reports:
            _remove_stale(report["output"], run)
        return reports
    finally:
        for thing in owned:
            thing.close()
