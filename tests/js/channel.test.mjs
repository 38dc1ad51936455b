// Channels: a page callback that the shell sends a stream of messages to.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bridgeSuite } from './harness.mjs';

const FETCH = 'plugin:__SHELL_CHANNEL__|fetch';

describe('channels', () => {
  const open = bridgeSuite();

  test('the channel-data fetch reads its id from the caller\'s headers, on either transport', async (t) => {
    const session = await open();
    const cases = [
      ['unknown id', { 'Shell-Channel-Id': '4000000000' }, 'data not found'],
      ['id with a plus sign', { 'Shell-Channel-Id': '+4000000001' }, 'data not found'],
      ['no id', {}, 'missing channel id header'],
      ['id that is not a number', { 'Shell-Channel-Id': 'seven' }, 'missing channel id header']
    ];
    for (const transport of ['HTTP', 'message']) {
      if (transport === 'message') session.failNextHttp(1);
      for (const [name, headers, error] of cases) {
        await t.test(`${name} over ${transport}`, async () => {
          assert.deepEqual(await session.invoke(FETCH, null, { headers }), { error });
        });
      }
    }
    assert.equal(session.postedMessages.length, cases.length);
  });

  test('menu activations arrive on the item\'s channel, in order', async () => {
    const session = await open();
    await session.page.evaluate(async () => {
      window.channels = {};
      for (const id of ['save', 'open']) {
        window.channels[id] = new window.client.Channel();
        await window.__SHELL_INTERNALS__.invoke('plugin:menu|new',
          { kind: 'MenuItem', options: { id, text: id }, handler: window.channels[id] });
      }
    });
    for (const id of ['open', 'save', 'open']) session.host.send({ op: 'menu_activate', id });
    await session.sync();
    assert.deepEqual(await session.page.evaluate(() => ({
      save: window.channels.save.messages,
      open: window.channels.open.messages
    })), { save: ['save'], open: ['open', 'open'] });
  });
});
