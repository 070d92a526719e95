// The backend client benchmark's reference: the same requests made by the official JavaScript
// client (the conformance folder's pinned install), one command a line on standard input, the
// milliseconds of each answered on standard output.
//
//   upsert <organization> <building> <round>   1,000 single-row upserts one after the other
//   read <building>                             one read of the building's apartments
//
//   node js_client_reference.mjs <state.json>   (run from the conformance folder)

import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const state = JSON.parse(readFileSync(process.argv[2], 'utf8'));

// Node reads extra CAs at start only: run again with the server's CA trusted.
if (process.env.NODE_EXTRA_CA_CERTS !== state.caCert) {
  const child = spawnSync(process.execPath, process.argv.slice(1), {
    stdio: 'inherit',
    env: { ...process.env, NODE_EXTRA_CA_CERTS: state.caCert },
  });
  process.exit(child.status ?? 1);
}

const { createClient } = await import('@supabase/supabase-js');
const { default: WebSocket } = await import('ws');
// The service key, as the benchmark's own client uses: row rules do not slow either side. Node
// before 22 has no WebSocket of its own: the client's documented transport option.
const client = createClient(state.origin, state.serviceKey, {
  auth: { persistSession: false, autoRefreshToken: false },
  realtime: { transport: WebSocket },
});
const Rows = 1000;

async function upsert(organization, building, round) {
  for (let i = 0; i < Rows; i += 1) {
    const { error } = await client.from('apartments').upsert(
      {
        organization_id: organization,
        building_id: building,
        apartment_number: String(1000 + i),
        unit_type: 'Studio',
        square_footage: 400 + round,
      },
      { onConflict: 'building_id,apartment_number' },
    );
    if (error) throw new Error(error.message);
  }
  return Rows;
}

async function read(building) {
  const { data, error } = await client
    .from('apartments')
    .select('*')
    .eq('building_id', building)
    .order('apartment_number');
  if (error) throw new Error(error.message);
  return data.length;
}

for await (const line of createInterface({ input: process.stdin })) {
  const [command, ...args] = line.trim().split(' ');
  const start = performance.now();
  try {
    const rows = command === 'upsert' ? await upsert(args[0], args[1], Number(args[2])) : await read(args[0]);
    console.log(`${(performance.now() - start).toFixed(3)} ${rows}`);
  } catch (error) {
    console.log(`-1 0 ${error.message}`);
  }
}
