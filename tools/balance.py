#!/usr/bin/python3
"""The balance report: the built-in bot at every strength plays many seeded games through the
real game; the figures a designer tunes Barrier.json by go to report.json and, drawn by
matplotlib, to a self-contained report.html. See docs/balance.md."""

import argparse
import base64
import concurrent.futures
import html
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

LEVELS = ["greedy", "careful", "expert"]
LEVEL_COLOURS = {"greedy": "#8c8c8c", "careful": "#2b7bba", "expert": "#d9622b"}
SHORT_GAME_MOVES = 30
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_range(text):
    """A rule's "{lo,hi}" score range."""
    lo, hi = text.strip().strip("{}").split(",")
    return int(lo), int(hi)


def load_rules(path):
    """The rules in file order, which is the order the game asks them in."""
    with open(path, encoding="utf-8") as f:
        rules = json.load(f)
    out = []
    for r in rules:
        lo, hi = parse_range(r["Range"])
        out.append({"id": r["ID"], "from": lo, "to": hi, "every_score": r["EveryScore"],
                    "percent": r["Random"], "is_control": 1 if r.get("IsControl", 0) > 0 else 0})
    return out


def rule_for(rules, score):
    """The rule the game applies at a score: the first whose range (from, to] holds it, or
    whose IsControl 0 carries it on above its range."""
    for i, r in enumerate(rules):
        if r["from"] >= score:
            continue
        if r["to"] >= score or r["is_control"] == 0:
            return i
    return None


def bands_of(rules):
    """Score bands: one per rule, and one for the scores no rule answers."""
    bands = [{"from": r["from"], "to": r["to"], "rule": r["id"],
              "and_above": r["is_control"] == 0} for r in rules]
    bands.append({"from": None, "to": None, "rule": None, "and_above": False})
    return bands


def band_index(rules, score):
    i = rule_for(rules, score)
    return len(rules) if i is None else i


def resource_root(barrier, work):
    """The repository, or a copy of its res/ (links) with the designer's Barrier.json."""
    if not barrier:
        return ROOT
    root = os.path.join(work, "root")
    res = os.path.join(root, "res")
    os.makedirs(os.path.join(res, "config"))
    shipped = os.path.join(ROOT, "res")
    for name in os.listdir(shipped):
        if name != "config":
            os.symlink(os.path.join(shipped, name), os.path.join(res, name))
    for name in os.listdir(os.path.join(shipped, "config")):
        if name != "Barrier.json":
            os.symlink(os.path.join(shipped, "config", name), os.path.join(res, "config", name))
    shutil.copyfile(barrier, os.path.join(res, "config", "Barrier.json"))
    return root


class Progress:
    """A one-line progress bar on standard error."""

    def __init__(self, total):
        self.total = total
        self.done = 0
        self.started = time.monotonic()
        self.lock = threading.Lock()
        self.tty = sys.stderr.isatty()
        self.last_print = 0.0

    def add(self, n=1):
        with self.lock:
            self.done += n
            now = time.monotonic()
            if self.tty or now - self.last_print > 5 or self.done == self.total:
                self.last_print = now
                self.show(now)

    def show(self, now):
        width = 40
        filled = width * self.done // max(self.total, 1)
        elapsed = now - self.started
        left = elapsed / self.done * (self.total - self.done) if self.done else 0
        line = "balance: [%s%s] %d/%d games, %ds, about %ds left" % (
            "#" * filled, "." * (width - filled), self.done, self.total, elapsed, left)
        sys.stderr.write(("\r" + line) if self.tty else (line + "\n"))
        sys.stderr.flush()

    def finish(self):
        if self.tty:
            sys.stderr.write("\n")


def run_unit(bramble, root, level, seed, games, work, progress):
    """One run of the program: `games` games of one level from one seed."""
    data = tempfile.mkdtemp(prefix="data-", dir=work)
    env = dict(os.environ, BRAMBLE_ROOT=root, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    cmd = [bramble, "--autoplay", str(games), "--seed", str(seed), "--bot-level", level,
           "--data-dir", data]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=env)
    records = []
    for line in proc.stdout:
        line = line.strip()
        if not line.startswith("{"):
            continue
        record = json.loads(line)
        if "game" in record:
            record["seed"] = seed
            records.append(record)
            progress.add()
    err = proc.stderr.read()
    if proc.wait() != 0:
        raise RuntimeError("%s failed (status %d): %s" % (" ".join(cmd), proc.returncode,
                                                          err.strip()))
    return level, seed, records


def percentile(values, p):
    if not values:
        return 0
    s = sorted(values)
    k = (len(s) - 1) * p / 100.0
    lo = int(k)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)


def summarise(level, games, rules, bands):
    scores = [g["score"] for g in games]
    moves = [g["moves"] for g in games]
    n = len(games)
    combo_runs = {}
    for g in games:
        for c in g["combos"]:
            key = str(min(c, 5))
            combo_runs[key] = combo_runs.get(key, 0) + 1
    placed = [0] * len(bands)
    broken = [0] * len(bands)
    reached = [0] * len(bands)
    for g in games:
        for s in g["barriers_placed_at"]:
            placed[band_index(rules, s)] += 1
        for s in g["barriers_broken_at"]:
            broken[band_index(rules, s)] += 1
        for i, b in enumerate(bands):
            if b["from"] is None or g["score"] > b["from"]:
                reached[i] += 1
    energy = [0] * 6
    ends = {"tiles, no energy": 0, "tiles, energy left": 0, "barrier, no energy": 0,
            "barrier, energy left": 0}
    for g in games:
        energy[max(0, min(5, g["energy_end"]))] += 1
        ends["%s, %s" % (g["end"], "energy left" if g["energy_end"] > 0 else "no energy")] += 1
    diamonds = [g["diamonds_collected"] for g in games]
    return {
        "level": level,
        "games": n,
        "median_score": statistics.median(scores),
        "mean_score": round(statistics.fmean(scores), 2),
        "score_percentiles": {str(p): round(percentile(scores, p), 1)
                              for p in (10, 25, 50, 75, 90)},
        "max_score": max(scores),
        "median_moves": statistics.median(moves),
        "mean_moves": round(statistics.fmean(moves), 2),
        "median_seconds": statistics.median(g["seconds"] for g in games),
        "short_games_share": round(sum(1 for m in moves if m <= SHORT_GAME_MOVES) / n, 4),
        "combo_runs": combo_runs,
        "mean_best_combo": round(statistics.fmean(g["best_combo"] for g in games), 2),
        "barriers_by_band": [
            {"from": b["from"], "to": b["to"], "rule": b["rule"], "and_above": b["and_above"],
             "reaching_share": round(reached[i] / n, 4),
             "placed_per_game": round(placed[i] / n, 3),
             "broken_per_game": round(broken[i] / n, 3)}
            for i, b in enumerate(bands)],
        "mean_barriers_placed": round(statistics.fmean(g["barriers_placed"] for g in games), 2),
        "energy_at_end": energy,
        "mean_steps_back": round(statistics.fmean(g["steps_back"] for g in games), 2),
        "mean_diamonds": round(statistics.fmean(diamonds), 3),
        "diamond_games_share": round(sum(1 for d in diamonds if d > 0) / n, 4),
        "ends": ends,
        # The raw figures each plot is drawn from, so a later report can compare against them.
        "scores": scores,
        "moves": moves,
        "diamonds": diamonds,
    }


# --- plots ---------------------------------------------------------------------------------------

def png(fig):
    buf = io.BytesIO()
    fig.savefig(buf, format="png", dpi=110, bbox_inches="tight")
    plt.close(fig)
    return base64.b64encode(buf.getvalue()).decode("ascii")


def survival(ax, values, **style):
    s = sorted(values)
    n = len(s)
    xs = [0] + s
    ys = [1.0] + [1.0 - (i + 1) / n for i in range(n)]
    ax.step(xs, [y * 100 for y in ys], where="post", **style)


def versions(level, new, old):
    """(record, label, is the baseline) for the baseline, if any, then the new figures."""
    if old is not None:
        yield old, level + " (baseline)", True
    yield new, level, False


def survival_pair(ax, level, new, old, key):
    """The new figures' curve, and the baseline's dashed in the same colour."""
    for rec, label, is_old in versions(level, new, old):
        survival(ax, rec[key], color=LEVEL_COLOURS.get(level), label=label,
                 linestyle="--" if is_old else "-")


def each_level(records, baseline):
    """(level, new record, baseline record or None) for every level played."""
    old = {r["level"]: r for r in (baseline or {}).get("levels", [])}
    return [(r["level"], r, old.get(r["level"])) for r in records]


def plot_scores(records, baseline):
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))
    data, labels, colours = [], [], []
    for level, new, old in each_level(records, baseline):
        if old:
            data.append(old["scores"])
            labels.append(level + "\n(baseline)")
            colours.append("#dddddd")
        data.append(new["scores"])
        labels.append(level)
        colours.append(LEVEL_COLOURS.get(level, "#444444"))
        survival_pair(right, level, new, old, "scores")
    box = left.boxplot(data, labels=labels, patch_artist=True, showfliers=False)
    for patch, c in zip(box["boxes"], colours):
        patch.set_facecolor(c)
    left.set_yscale("symlog", linthresh=100)
    left.set_ylabel("score")
    left.set_title("Score per game (box: middle half, whiskers: 1.5 IQR)")
    right.set_xscale("symlog", linthresh=100)
    right.set_xlim(left=0)
    right.set_xlabel("score")
    right.set_ylabel("% of games scoring at least this")
    right.set_title("Share of games reaching a score")
    right.grid(alpha=0.3)
    right.legend(fontsize=8)
    return png(fig)


def plot_lengths(records, baseline):
    fig, ax = plt.subplots(figsize=(11, 4))
    for level, new, old in each_level(records, baseline):
        survival_pair(ax, level, new, old, "moves")
    ax.axvline(SHORT_GAME_MOVES, color="#999999", linewidth=0.8)
    ax.text(SHORT_GAME_MOVES, 3, " %d moves" % SHORT_GAME_MOVES, color="#666666", fontsize=8)
    ax.set_xscale("symlog", linthresh=100)
    ax.set_xlim(left=0)
    ax.set_xlabel("moves")
    ax.set_ylabel("% of games still going")
    ax.set_title("Game length: how long games last")
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    return png(fig)


def grouped_bars(ax, categories, series):
    """series: (label, values, colour, hatched) bars side by side for each category."""
    width = 0.8 / max(len(series), 1)
    for i, (label, values, colour, hatched) in enumerate(series):
        xs = [c + (i - (len(series) - 1) / 2) * width for c in range(len(categories))]
        ax.bar(xs, values, width, label=label, color="white" if hatched else colour,
               edgecolor=colour, hatch="//" if hatched else None)
    ax.set_xticks(range(len(categories)))
    ax.set_xticklabels(categories)


def plot_combos(records, baseline):
    fig, ax = plt.subplots(figsize=(11, 4))
    cats = ["1", "2", "3", "4", "5"]
    series = []
    for level, new, old in each_level(records, baseline):
        for rec, label, hatched in versions(level, new, old):
            runs = rec["combo_runs"]
            total = max(sum(runs.values()), 1)
            series.append((label, [100 * runs.get(c, 0) / total for c in cats],
                           LEVEL_COLOURS.get(level), hatched))
    grouped_bars(ax, ["1", "2", "3", "4", "5 or more"], series)
    ax.set_xlabel("eliminating landings in a row")
    ax.set_ylabel("% of runs")
    ax.set_title("Combo lengths")
    ax.legend(fontsize=8)
    return png(fig)


def band_text(b):
    if b["rule"] is None:
        return "no rule"
    return "%d to %d%s" % (b["from"], b["to"], " and above" if b["and_above"] else "")


def band_label(b, rules, old_rules):
    rule = next((r for r in rules if r["id"] == b["rule"]), None)
    if rule is None:
        return "scores no rule\nanswers"
    text = "%s\nrule %d: %d%% / %d pts" % (band_text(b), rule["id"], rule["percent"],
                                           rule["every_score"])
    old = next((r for r in old_rules or [] if r["id"] == rule["id"]), None)
    if old and (old["percent"], old["every_score"]) != (rule["percent"], rule["every_score"]):
        text += "\n(was %d%% / %d pts)" % (old["percent"], old["every_score"])
    return text


def same_band(a, b):
    return a["rule"] == b["rule"] and a["from"] == b["from"] and a["to"] == b["to"]


def plot_barriers(records, baseline, rules):
    levels = each_level(records, baseline)
    fig, axes = plt.subplots(len(levels), 1, figsize=(11, 3.4 * len(levels)), squeeze=False)
    for ax, (level, new, old) in zip(axes[:, 0], levels):
        bands = new["barriers_by_band"]
        series = []
        if old:
            def old_figure(b, key):
                match = [x for x in old["barriers_by_band"] if same_band(x, b)]
                return match[0][key] if match else 0
            series.append(("placed (baseline)", [old_figure(b, "placed_per_game") for b in bands],
                           "#2b7bba", True))
            series.append(("broken (baseline)", [old_figure(b, "broken_per_game") for b in bands],
                           "#d9622b", True))
        series.append(("placed", [b["placed_per_game"] for b in bands], "#2b7bba", False))
        series.append(("broken", [b["broken_per_game"] for b in bands], "#d9622b", False))
        old_rules = baseline.get("barrier_rules") if baseline else None
        grouped_bars(ax, [band_label(b, rules, old_rules) for b in bands], series)
        ax.set_ylabel("barriers per game")
        ax.set_title("%s: barriers placed and broken per score band (Barrier.json)" % level)
        ax.tick_params(axis="x", labelsize=8)
        ax.legend(fontsize=8)
    fig.tight_layout()
    return png(fig)


def plot_energy_and_diamonds(records, baseline):
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4))
    series_e, series_d = [], []
    for level, new, old in each_level(records, baseline):
        for rec, label, hatched in versions(level, new, old):
            n = max(rec["games"], 1)
            series_e.append((label, [100 * c / n for c in rec["energy_at_end"]],
                             LEVEL_COLOURS.get(level), hatched))
            counts = [0] * 6
            for d in rec["diamonds"]:
                counts[min(d, 5)] += 1
            series_d.append((label, [100 * c / n for c in counts], LEVEL_COLOURS.get(level),
                             hatched))
    grouped_bars(left, [str(i) for i in range(6)], series_e)
    left.set_xlabel("energy when the bird was boxed in")
    left.set_ylabel("% of games")
    left.set_title("Energy at the end of a game")
    left.legend(fontsize=8, loc="upper left")
    grouped_bars(right, ["0", "1", "2", "3", "4", "5+"], series_d)
    right.set_xlabel("diamonds collected in the game")
    right.set_ylabel("% of games")
    right.set_title("Diamonds collected")
    right.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1))
    return png(fig)


def plot_ends(records, baseline):
    fig, ax = plt.subplots(figsize=(11, 3.8))
    kinds = ["tiles, no energy", "tiles, energy left", "barrier, no energy",
             "barrier, energy left"]
    colours = ["#9bb7d4", "#2b7bba", "#f2b48c", "#d9622b"]
    labels, rows = [], []
    for level, new, old in each_level(records, baseline):
        for rec, label, _ in versions(level, new, old):
            labels.append(label)
            rows.append([100 * rec["ends"].get(k, 0) / max(rec["games"], 1) for k in kinds])
    left = [0] * len(rows)
    for k, (kind, colour) in enumerate(zip(kinds, colours)):
        values = [r[k] for r in rows]
        ax.barh(labels, values, left=left, color=colour, label=kind)
        left = [a + b for a, b in zip(left, values)]
    ax.invert_yaxis()
    ax.set_xlabel("% of games")
    ax.set_title("How games end: what boxed the bird in, and whether energy was left")
    ax.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1))
    return png(fig)


# --- the page ------------------------------------------------------------------------------------

SUMMARY_ROWS = [
    ("games", "games", "{:.0f}"),
    ("median score", "median_score", "{:.1f}"),
    ("mean score", "mean_score", "{:.1f}"),
    ("max score", "max_score", "{:.0f}"),
    ("median moves", "median_moves", "{:.1f}"),
    ("median game seconds", "median_seconds", "{:.0f}"),
    ("games over within %d moves" % SHORT_GAME_MOVES, "short_games_share", "{:.1%}"),
    ("mean best combo", "mean_best_combo", "{:.2f}"),
    ("barriers placed per game", "mean_barriers_placed", "{:.2f}"),
    ("steps back per game", "mean_steps_back", "{:.2f}"),
    ("diamonds per game", "mean_diamonds", "{:.2f}"),
    ("games with a diamond", "diamond_games_share", "{:.1%}"),
]


def cell(fmt, new, old):
    text = fmt.format(new)
    if old is None:
        return "<td>%s</td>" % text
    delta = new - old
    sign = "+" if delta > 0 else ""
    return "<td>%s <span class=old>(was %s, %s%s)</span></td>" % (
        text, fmt.format(old), sign, fmt.format(delta) if "%" in fmt else "%g" % round(delta, 2))


def summary_table(records, baseline):
    levels = each_level(records, baseline)
    out = ["<table><tr><th></th>"]
    out += ["<th>%s</th>" % html.escape(level) for level, _, _ in levels]
    out.append("</tr>")
    for label, key, fmt in SUMMARY_ROWS:
        out.append("<tr><th>%s</th>" % html.escape(label))
        for _, new, old in levels:
            out.append(cell(fmt, new[key], old[key] if old and key in old else None))
        out.append("</tr>")
    out.append("</table>")
    return "".join(out)


def barrier_table(records, baseline, rules):
    out = ["<table><tr><th>scores (above, up to)</th><th>rule (Barrier.json)</th>"]
    levels = each_level(records, baseline)
    for level, _, _ in levels:
        out.append("<th>%s: games reaching it</th><th>%s: placed / broken per game</th>" %
                   (html.escape(level), html.escape(level)))
    out.append("</tr>")
    bands = levels[0][1]["barriers_by_band"] if levels else []
    for i, b in enumerate(bands):
        rule = next((r for r in rules if r["id"] == b["rule"]), None)
        rule_text = ("ID %d: every %d points, %d %% chance" %
                     (rule["id"], rule["every_score"], rule["percent"]) if rule else "none")
        band = band_text(b)
        out.append("<tr><td>%s</td><td>%s</td>" % (band, rule_text))
        for _, new, old in levels:
            nb = new["barriers_by_band"][i]
            ob = None
            if old:
                ob = next((x for x in old["barriers_by_band"] if same_band(x, nb)), None)
            out.append(cell("{:.1%}", nb["reaching_share"],
                            ob.get("reaching_share") if ob else None))
            text = "%.2f / %.2f" % (nb["placed_per_game"], nb["broken_per_game"])
            if ob:
                text += " <span class=old>(was %.2f / %.2f)</span>" % (ob["placed_per_game"],
                                                                     ob["broken_per_game"])
            out.append("<td>%s</td>" % text)
        out.append("</tr>")
    out.append("</table>")
    return "".join(out)


def rules_table(rules, old_rules):
    out = ["<table><tr><th>ID</th><th>score range</th><th>every (points)</th>"
           "<th>chance</th></tr>"]
    old = {r["id"]: r for r in (old_rules or [])}
    for r in rules:
        o = old.get(r["id"])
        def col(key, fmt):
            text = fmt % r[key]
            if o is not None and o[key] != r[key]:
                text += " <span class=old>(was %s)</span>" % (fmt % o[key])
            return "<td>%s</td>" % text
        out.append("<tr><td>%d</td><td>above %d, up to %d%s</td>%s%s</tr>" %
                   (r["id"], r["from"], r["to"], "" if r["is_control"] else ", and beyond",
                    col("every_score", "%d"), col("percent", "%d %%")))
    out.append("</table>")
    return "".join(out)


PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Bramble balance report</title>
<style>
body {{ font-family: sans-serif; max-width: 1200px; margin: 2em auto; color: #222; }}
table {{ border-collapse: collapse; margin: 1em 0; }}
th, td {{ border: 1px solid #ccc; padding: 4px 8px; text-align: right; font-size: 14px; }}
th {{ background: #f3f3f3; }}
.old {{ color: #888; font-size: 12px; }}
img {{ max-width: 100%; display: block; margin: 0.5em 0 1.5em; }}
.note {{ color: #555; }}
</style></head><body>
<h1>Bramble balance report</h1>
<p class=note>{about}</p>
<h2>Summary</h2>{summary}
<h2>Score</h2><img alt="score distribution" src="data:image/png;base64,{scores}">
<h2>Game length</h2><img alt="game length" src="data:image/png;base64,{lengths}">
<h2>Combos</h2><img alt="combo lengths" src="data:image/png;base64,{combos}">
<h2>Barriers by score band</h2>
<p class=note>The barrier rules in use:</p>{rules}{barrier_table}
<img alt="barriers per band" src="data:image/png;base64,{barriers}">
<h2>Energy and diamonds</h2><img alt="energy and diamonds" src="data:image/png;base64,{energy}">
<h2>How games end</h2><img alt="how games end" src="data:image/png;base64,{ends}">
</body></html>
"""


def write_report(report, baseline, out_dir):
    records = report["levels"]
    rules = report["barrier_rules"]
    about = ("%d games per strength from seed %d (in runs of %d games per seed), barrier rules "
             "from %s; %d s on %d workers." %
             (report["games_per_level"], report["first_seed"], report["games_per_seed"],
              report["barrier_file"], report["wall_seconds"], report["workers"]))
    if baseline:
        about += (" Compared with the baseline %s (%d games per strength, barrier rules from "
                  "%s): its figures are the dashed lines, hatched bars and grey numbers." %
                  (baseline.get("_path", ""), baseline.get("games_per_level", 0),
                   baseline.get("barrier_file", "?")))
    page = PAGE.format(
        about=html.escape(about),
        summary=summary_table(records, baseline),
        scores=plot_scores(records, baseline),
        lengths=plot_lengths(records, baseline),
        combos=plot_combos(records, baseline),
        rules=rules_table(rules, baseline.get("barrier_rules") if baseline else None),
        barrier_table=barrier_table(records, baseline, rules),
        barriers=plot_barriers(records, baseline, rules),
        energy=plot_energy_and_diamonds(records, baseline),
        ends=plot_ends(records, baseline))
    with open(os.path.join(out_dir, "report.html"), "w", encoding="utf-8") as f:
        f.write(page)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bramble", default=os.path.join(ROOT, "build/release/bramble"))
    ap.add_argument("--games", type=int, default=int(os.environ.get("BALANCE_GAMES") or 300))
    ap.add_argument("--seed", type=int, default=int(os.environ.get("BALANCE_SEED") or 1))
    ap.add_argument("--per-seed", type=int, default=10, help="games in one run of the program")
    ap.add_argument("--levels", default=",".join(LEVELS))
    ap.add_argument("--barrier", default=os.environ.get("BARRIER") or "",
                    help="a Barrier.json to play with instead of the shipped one")
    ap.add_argument("--baseline", default=os.environ.get("BASELINE") or "",
                    help="an earlier report.json to compare with")
    ap.add_argument("--out", default=os.path.join(ROOT, "build/balance"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args()

    if args.games < 1 or args.per_seed < 1:
        sys.exit("balance: games and games per seed must be at least 1")
    levels = [level for level in args.levels.split(",") if level]
    for level in levels:
        if level not in LEVELS:
            sys.exit("balance: unknown level %r (%s)" % (level, ", ".join(LEVELS)))
    baseline = None
    if args.baseline:
        with open(args.baseline, encoding="utf-8") as f:
            baseline = json.load(f)
        baseline["_path"] = args.baseline
    barrier_file = args.barrier or os.path.join(ROOT, "res/config/Barrier.json")
    rules = load_rules(barrier_file)
    bands = bands_of(rules)
    os.makedirs(args.out, exist_ok=True)

    work = tempfile.mkdtemp(prefix="bramble-balance-")
    started = time.monotonic()
    try:
        root = resource_root(args.barrier, work)
        units = []
        # The longest games first, so the workers finish together.
        for level in reversed(levels):
            left = args.games
            seed = args.seed
            while left > 0:
                n = min(args.per_seed, left)
                units.append((level, seed, n))
                left -= n
                seed += 1
        progress = Progress(args.games * len(levels))
        results = {level: {} for level in levels}
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(run_unit, args.bramble, root, level, seed, n, work, progress)
                       for level, seed, n in units]
            for f in concurrent.futures.as_completed(futures):
                level, seed, records = f.result()
                results[level][seed] = records
        progress.finish()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    records = []
    for level in levels:
        games = [g for seed in sorted(results[level]) for g in results[level][seed]]
        records.append(summarise(level, games, rules, bands))
    report = {
        "games_per_level": args.games,
        "first_seed": args.seed,
        "games_per_seed": args.per_seed,
        "barrier_file": os.path.relpath(barrier_file, ROOT)
        if os.path.abspath(barrier_file).startswith(ROOT) else barrier_file,
        "barrier_rules": rules,
        "wall_seconds": round(time.monotonic() - started),
        "workers": args.jobs,
        "levels": records,
    }
    with open(os.path.join(args.out, "report.json"), "w", encoding="utf-8") as f:
        json.dump(report, f, indent=1)
        f.write("\n")
    write_report(report, baseline, args.out)
    for r in records:
        print("balance: %-8s median score %7.1f, median moves %7.1f, %5.1f %% over within %d "
              "moves" % (r["level"], r["median_score"], r["median_moves"],
                         100 * r["short_games_share"], SHORT_GAME_MOVES))
    print("balance: wrote %s and %s (%d s)" % (os.path.join(args.out, "report.html"),
                                              os.path.join(args.out, "report.json"),
                                              report["wall_seconds"]))


if __name__ == "__main__":
    main()
