// Validates one glTF or GLB file with the Khronos glTF Validator and prints its issue counts as
// one JSON line: {"errors":N,"warnings":N,"infos":N,"hints":N,"messages":[...]}. External
// resources are read from beside the file. Exits 2 when the file cannot be read at all.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = process.argv[2];
if (!file) {
    console.error('usage: node validate_gltf.js FILE');
    process.exit(2);
}

let bytes;
try {
    bytes = new Uint8Array(fs.readFileSync(file));
} catch (e) {
    console.error(`cannot read ${file}: ${e.message}`);
    process.exit(2);
}

validator
    .validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 100,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (err, data) =>
                    err ? reject(err.toString()) : resolve(new Uint8Array(data)));
            }),
    })
    .then((report) => {
        const issues = report.issues;
        console.log(JSON.stringify({
            errors: issues.numErrors,
            warnings: issues.numWarnings,
            infos: issues.numInfos,
            hints: issues.numHints,
            messages: issues.messages.filter((m) => m.severity <= 1)
                          .map((m) => `${m.code} ${m.pointer || ''}: ${m.message}`),
        }));
    })
    .catch((e) => {
        console.error(`validation failed: ${e}`);
        process.exit(2);
    });
