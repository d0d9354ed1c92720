#!/usr/bin/env python3
"""Tests of tools/check_layers.py on small trees written for each case."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_layers  # noqa: E402

ORDER = """# Architecture

```layers
4  */scenarios
3  essais
2  player
1  vehicles traffic
0  */contracts
```
"""


def write_tree(root: str, files: dict[str, str], doc: str = ORDER) -> None:
    os.makedirs(os.path.join(root, "docs"), exist_ok=True)
    with open(os.path.join(root, "docs", "architecture.md"), "w", encoding="utf-8") as f:
        f.write(doc)
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write("#pragma once\n")
            for target in includes.split():
                f.write(f"#include {target}\n" if target.startswith("<") else f'#include "{target}"\n')


def faults_of(files: dict[str, str], **kw) -> list[str]:
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files, **kw)
        return check_layers.check(root)


class LayerRuleTest(unittest.TestCase):
    def test_cases(self):
        # (case, files with the includes each makes, text every fault must show; None: passes)
        cases = [
            ("down the layers", {
                "src/player/player.cpp": "src/vehicles/car.h engine/core/node.h <vector>",
                "src/vehicles/car.h": "",
                "src/traffic/cars.cpp": "src/vehicles/car.h",
                "src/essais/runner.cpp": "src/player/player.h src/player/contracts/pc.h",
                "src/player/player.h": "",
                "src/player/contracts/pc.h": "",
            }, None),
            ("up a layer", {
                "src/vehicles/car.cpp": "src/player/player.h",
                "src/player/player.h": "",
            }, 'src/vehicles/car.cpp:2: #include "src/player/player.h" : vehicles -> player'),
            ("to the right on its line", {
                "src/vehicles/car.cpp": "src/traffic/cars.h",
                "src/traffic/cars.h": "",
            }, "vehicles -> traffic"),
            ("any area asks any contract", {
                "src/vehicles/car.cpp": "src/essais/contracts/capture.h src/player/contracts/pc.h",
                "src/essais/contracts/capture.h": "engine/io/json.h",
                "src/player/contracts/pc.h": "src/vehicles/contracts/drivable.h",
                "src/vehicles/contracts/drivable.h": "",
            }, None),
            ("a contract includes an area", {
                "src/player/contracts/pc.h": "src/vehicles/car.h",
                "src/vehicles/car.h": "",
            }, "player/contracts -> vehicles : un dossier contracts/"),
            ("contracts include each other", {
                "src/player/contracts/pc.h": "src/vehicles/contracts/drivable.h",
                "src/vehicles/contracts/drivable.h": "src/player/contracts/pc.h",
            }, "player/contracts -> vehicles/contracts -> player/contracts : s'incluent l'un l'autre"),
            ("an area includes scenarios", {
                "src/essais/table.cpp": "src/player/scenarios/walk.h",
                "src/player/scenarios/walk.h": "",
            }, "essais -> player/scenarios : seuls les scenarios/"),
            ("scenarios over the runner and other scenarios", {
                "src/player/scenarios/walk.cpp": "src/essais/runner.h src/vehicles/scenarios/drive.h",
                "src/vehicles/scenarios/drive.h": "src/essais/runner.h",
                "src/essais/runner.h": "",
                "src/main.cpp": "src/player/scenarios/walk.h",
            }, None),
            ("scenarios round a cycle", {
                "src/player/scenarios/a.h": "src/vehicles/scenarios/b.h",
                "src/vehicles/scenarios/b.h": "src/traffic/scenarios/c.h",
                "src/traffic/scenarios/c.h": "src/player/scenarios/a.h",
            }, "s'incluent en cercle"),
            ("engine includes the game", {
                "engine/core/node.cpp": "src/player/player.h",
                "src/player/player.h": "",
            }, 'engine/core/node.cpp:2: #include "src/player/player.h" : engine/'),
            ("an area not drawn", {
                "src/meteo/rain.cpp": "src/vehicles/car.h",
                "src/vehicles/car.h": "",
            }, "src/meteo/ n'a pas de place"),
            ("a path not from the root", {
                "src/player/player.cpp": "player.h",
            }, 'src/player/player.cpp:2: #include "player.h" : src/ n\'inclut que'),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                faults = faults_of(files)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(expected, faults[0])

    def test_the_order_comes_from_the_document(self):
        files = {"src/vehicles/car.cpp": "src/traffic/cars.h", "src/traffic/cars.h": ""}
        swapped = ORDER.replace("1  vehicles traffic", "1  traffic vehicles")
        self.assertEqual(faults_of(files, doc=swapped), [])
        self.assertIn("pas de bloc ```layers", faults_of(files, doc="# Architecture\n")[0])


if __name__ == "__main__":
    unittest.main()
