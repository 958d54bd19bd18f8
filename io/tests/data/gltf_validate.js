// Checks glTF documents with the Khronos glTF validator: node gltf_validate.js VALIDATOR FILE...
// (VALIDATOR: the folder of the npm package). Prints every error, one line each; exits 1 when a
// document has one, 2 when the validator cannot run.
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
    const validator = require(process.argv[2]);
    let failed = false;
    for (const file of process.argv.slice(3)) {
        const folder = path.dirname(file);
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
            uri: path.basename(file),
            externalResourceFunction: (uri) =>
                new Promise((resolve, reject) =>
                    fs.readFile(path.resolve(folder, decodeURIComponent(uri)), (error, data) =>
                        error ? reject(error.toString()) : resolve(new Uint8Array(data)))),
        });
        for (const m of report.issues.messages)
            if (m.severity === 0) console.log(`${file}: ${m.code} at ${m.pointer || '/'}: ${m.message}`);
        failed = failed || report.issues.numErrors > 0;
    }
    process.exit(failed ? 1 : 0);
}

main().catch((error) => {
    console.log(String(error));
    process.exit(2);
});
