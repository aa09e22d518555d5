import { describe, expect, it } from 'vitest'
import { probeText, probeTracks, videoTrack } from './probe_text.js'

const video = (fields) => ({ type: 'video', ...fields })

describe('the probe text', () => {
  it.each([
    ['a clip whose headers say nothing of its pixels', 'mov,mp4,m4a,3gp,3g2,mj2', 5, video({ 'demux-w': 640, 'demux-h': 360 }),
      'mov,mp4,m4a,3gp,3g2,mj2 · 0\'05"000 · 640 × 360 stored · shows 1.778 to 1 if its pixels are square, which its headers do not say'],
    ['square pixels said', 'matroska,webm', 83.456, video({ 'demux-w': 1920, 'demux-h': 1080, 'demux-par': 1 }),
      'matroska,webm · 1\'23"456 · 1920 × 1080 stored · shows 1.778 to 1'],
    ['wide pixels', 'mpeg', 12.5, video({ 'demux-w': 720, 'demux-h': 576, 'demux-par': 1.5 }),
      'mpeg · 0\'12"500 · 720 × 576 stored · shows 1.875 to 1 · pixels 1.500 wide'],
    ['a phone video standing up', 'mov,mp4,m4a,3gp,3g2,mj2', 3, video({ 'demux-w': 1920, 'demux-h': 1080, 'demux-par': 1, 'demux-rotation': 90 }),
      'mov,mp4,m4a,3gp,3g2,mj2 · 0\'03"000 · 1920 × 1080 stored · shows 0.563 to 1 · turned 90°'],
    ['no running time', 'mjpeg', 0, video({ 'demux-w': 4, 'demux-h': 2, 'demux-par': 1, 'demux-rotation': 180 }),
      'mjpeg · no running time · 4 × 2 stored · shows 2.000 to 1 · turned 180°'],
    ['a video track without a size', 'avi', 1, video({}), 'avi · 0\'01"000'],
    ['a sound file', 'wav', 2, undefined, 'wav · 0\'02"000 · no video'],
  ])('%s', (_, format, duration, track, text) => {
    expect(probeText(format, duration, track)).toBe(text)
  })

  it('finds no video in an empty track list or a cover picture alone', () => {
    expect(videoTrack(probeTracks(''))).toBeUndefined()
    expect(videoTrack(probeTracks('[]'))).toBeUndefined()
    expect(videoTrack(probeTracks('[{"type":"audio"},{"type":"video","albumart":true}]'))).toBeUndefined()
    expect(probeText('mp3', 1, videoTrack(probeTracks('[{"type":"video","albumart":true}]')))).toBe('mp3 · 0\'01"000 · no video')
  })

  it('takes the first video track that is no cover picture', () => {
    const tracks = probeTracks(JSON.stringify([
      { type: 'audio', id: 1 }, { type: 'video', albumart: true, id: 2 }, { type: 'video', albumart: false, id: 3 }, { type: 'video', id: 4 },
    ]))
    expect(videoTrack(tracks).id).toBe(3)
  })

  it('refuses a track list that is no JSON', () => {
    expect(() => probeTracks('[{')).toThrow()
  })
})
